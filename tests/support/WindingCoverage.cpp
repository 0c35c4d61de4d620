/*
 * Computes how much of each pixel a set of polygons covers, and scores a drawn picture against
 * that. Polygons and circles are reduced to directed edges, which coverage() sweeps one sample row
 * at a time, summing the edge directions from left to right into a winding number. CoveragePsnr()
 * blends the two colours by the coverage and compares the result with the picture's pixels.
 */
#include "support/WindingCoverage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "support/PngPicture.h"

namespace TolvaneTest {

// Negative sizes become an empty picture, and at least one sample keeps the step's division
// defined.
WindingCoverage::WindingCoverage(int width, int height, int samples)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)), mSamples(std::max(samples, 1)) {}

void WindingCoverage::addPolygon(const std::vector<double>& xy) {
    const size_t n = xy.size() / 2;
    // Fewer than two points add no edge, and an odd value left at the end is ignored.
    for (size_t i = 0; i < n && n >= 2; ++i) {
        const size_t j = (i + 1) % n;
        mEdges.push_back({xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1]});
    }
}

void WindingCoverage::addCircle(double cx, double cy, double radius, int points) {
    std::vector<double> xy;
    // The last angle stops one step short of a full turn, because addPolygon() joins the last
    // point to the first.
    for (int i = 0; i < points; ++i) {
        const double a = 2 * 3.141592653589793 * i / points;
        xy.push_back(cx + radius * std::cos(a));
        xy.push_back(cy + radius * std::sin(a));
    }
    addPolygon(xy);
}

std::vector<double> WindingCoverage::coverage(bool nonZero) const {
    std::vector<double> out(static_cast<size_t>(mWidth) * mHeight, 0.0);
    const double step = 1.0 / mSamples;
    // With 16 samples each hit adds 1/256, so a pixel whose 256 points are all inside reaches 1.
    const double weight = 1.0 / (static_cast<double>(mSamples) * mSamples);
    const int rows = mHeight * mSamples;
    // Each edge is crossed by the sample rows whose centre lies in [top, bottom): listed by the
    // first of them, it joins the active edges there and leaves after the last.
    std::vector<std::vector<size_t>> starting(static_cast<size_t>(rows));
    std::vector<int> lastRow(mEdges.size());
    for (size_t i = 0; i < mEdges.size(); ++i) {
        const Edge& e = mEdges[i];
        const double top = std::min(e.ay, e.by), bottom = std::max(e.ay, e.by);
        // Every row r with top <= (r + 0.5) * step < bottom, and a row more either side: the
        // crossing test below decides.
        const double first = std::max(std::floor(top / step - 0.5), 0.0);
        const double last = std::min(std::ceil(bottom / step - 0.5), rows - 1.0);
        // An edge wholly above or below the picture ends up with an empty range here and is never
        // listed.
        if (!(first <= last)) continue;
        starting[static_cast<size_t>(first)].push_back(i);
        lastRow[i] = static_cast<int>(last);
    }
    std::vector<size_t> active;
    // Crossings of one sample row: x and the edge's direction (+1 down, -1 up).
    std::vector<std::pair<double, int>> crossings;
    for (int row = 0; row < rows; ++row) {
        const double sy = (row + 0.5) * step;
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](size_t i) { return lastRow[i] < row; }),
                     active.end());
        active.insert(active.end(), starting[static_cast<size_t>(row)].begin(),
                      starting[static_cast<size_t>(row)].end());
        crossings.clear();
        for (size_t i : active) {
            const Edge& e = mEdges[i];
            // An end exactly on the sample row counts as above it, so a vertex shared by two edges
            // going down is crossed once, not twice. Horizontal edges never pass, which keeps the
            // division below from dividing by zero.
            if ((e.ay <= sy) == (e.by <= sy)) continue;
            const double x = e.ax + (sy - e.ay) * (e.bx - e.ax) / (e.by - e.ay);
            crossings.emplace_back(x, e.by > e.ay ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        double* line = out.data() + static_cast<size_t>(row / mSamples) * mWidth;
        int winding = 0;
        size_t next = 0;
        for (int column = 0; column < mWidth * mSamples; ++column) {
            const double sx = (column + 0.5) * step;
            // Crossings are sorted by x and samples move right, so one forward pass is enough and
            // the winding carries over from sample to sample.
            while (next < crossings.size() && crossings[next].first < sx)
                winding += crossings[next++].second;
            // Where two circles of the same direction overlap the winding is 2: inside by the
            // non-zero rule, outside by even-odd.
            const bool inside = nonZero ? winding != 0 : (winding & 1) != 0;
            if (inside) line[column / mSamples] += weight;
        }
    }
    return out;
}

double CoveragePsnr(const std::vector<double>& coverage, int width, int height,
                    const std::vector<uint8_t>& rgba, const double fill[3],
                    const double background[3]) {
    const size_t pixels = static_cast<size_t>(width) * height;
    // A size mismatch scores 0, the opposite end from a perfect match.
    if (coverage.size() != pixels || rgba.size() != pixels * 4 || pixels == 0) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) {
            // A fill of 200 over a background of 100 at coverage 0.25 expects 125.
            const double expected = background[c] + (fill[c] - background[c]) * coverage[i];
            const double d = rgba[i * 4 + c] - expected;
            sum += d * d;
        }
    }
    const double mse = sum / (3.0 * pixels);
    if (mse == 0.0) return std::numeric_limits<double>::infinity();
    // Every channel being off by 1 gives a mean square error of 1, about 48.1 dB.
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

double CoveragePsnr(const std::vector<double>& coverage, const PngPicture& picture,
                    const double fill[3], const double background[3]) {
    // The picture is stored blue first, so red and blue change places before the comparison.
    std::vector<uint8_t> rgba(picture.bgra.size());
    for (size_t i = 0; i + 3 < picture.bgra.size(); i += 4) {
        rgba[i] = picture.bgra[i + 2];
        rgba[i + 1] = picture.bgra[i + 1];
        rgba[i + 2] = picture.bgra[i];
        rgba[i + 3] = picture.bgra[i + 3];
    }
    return CoveragePsnr(coverage, picture.width, picture.height, rgba, fill, background);
}

}  // namespace TolvaneTest
