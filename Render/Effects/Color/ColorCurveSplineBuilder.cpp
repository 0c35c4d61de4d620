/*
 * Turns the anchors of one tone curve into points sampled at whole levels along a natural cubic
 * spline. update cleans, sorts and scales the anchors into mAnchors, has BuildSpline fill mPoints,
 * and extends the result flat to both ends of the range. format and the two anchors methods read
 * that state, so update has to run first. With fewer than two distinct anchors mPoints stays
 * empty, and callers must handle an empty result.
 */
#include "Render/Effects/Color/ColorCurveSplineBuilder.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

namespace {

double unit(double v) { return std::min(std::max(v, 0.0), 1.0); }

}  // namespace

void ColorCurveSplineBuilder::update(const ColorCurveProperty::SplineData* spline, int scale) {
    // A null spline leaves the previous anchors and points in place.
    if (spline == nullptr) return;
    mScale = scale;
    mAnchors.clear();
    mAnchors.reserve(spline->points.size());
    for (const Vec2T<double>& point : spline->points) {
        // Tested before unit, which would pass NaN through; a NaN x would also break the ordering
        // the sort relies on.
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
        mAnchors.emplace_back(unit(point.x), unit(point.y));
    }
    // Stability matters: anchors with equal x keep their given order, which lets the loop below
    // keep the last. Clamping has already happened, so x of 1.0 and 1.2 count as equal here.
    std::stable_sort(mAnchors.begin(), mAnchors.end(),
                     [](const Vec2T<double>& a, const Vec2T<double>& b) { return a.x < b.x; });
    // Of anchors with one x the last given stays.
    std::vector<Vec2T<double>> distinct;
    // BuildSpline divides by the distance between neighbouring anchors, so two with the same x
    // would divide by zero.
    distinct.reserve(mAnchors.size());
    for (const Vec2T<double>& anchor : mAnchors) {
        if (!distinct.empty() && distinct.back().x == anchor.x) {
            distinct.back() = anchor;
        } else {
            distinct.push_back(anchor);
        }
    }
    mAnchors = std::move(distinct);
    for (Vec2T<double>& anchor : mAnchors) {
        anchor.x *= mScale;
        anchor.y *= mScale;
    }
    mPoints.clear();
    BuildSpline(mAnchors, mPoints);
    if (mPoints.empty()) return;
    // Copies and not references, because insert and push_back may move the vector's storage.
    // Anchors at levels 51 and 204 of 255 gain the points (0, first.y) and (255, last.y).
    const Vec2T<double> first = mPoints.front();
    const Vec2T<double> last = mPoints.back();
    if (first.x > 0.0) mPoints.insert(mPoints.begin(), Vec2T<double>(0.0, first.y));
    if (last.x < mScale) mPoints.push_back(Vec2T<double>(mScale, last.y));
}

// Needs anchors with strictly rising x, and appends to points without clearing it.
void ColorCurveSplineBuilder::BuildSpline(const std::vector<Vec2T<double>>& anchors,
                                          std::vector<Vec2T<double>>& points) {
    const size_t n = anchors.size();
    if (n < 2) return;
    // Tridiagonal rows (a, b, c) = r for the second derivatives; natural ends M0 = Mn-1 = 0.
    std::vector<double> a(n, 0.0), b(n, 0.0), c(n, 0.0), r(n, 0.0);
    b[0] = 1.0;
    b[n - 1] = 1.0;
    for (size_t i = 1; i + 1 < n; ++i) {
        const Vec2T<double>& p0 = anchors[i - 1];
        const Vec2T<double>& p1 = anchors[i];
        const Vec2T<double>& p2 = anchors[i + 1];
        // Anchors (0,0), (6,6), (12,0) give a = 1, b = 4, c = 1 and r = -1 - 1 = -2, so the middle
        // second derivative is -0.5.
        a[i] = (p1.x - p0.x) / 6.0;
        b[i] = (p2.x - p0.x) / 3.0;
        c[i] = (p2.x - p1.x) / 6.0;
        r[i] = (p2.y - p1.y) / (p2.x - p1.x) - (p1.y - p0.y) / (p1.x - p0.x);
    }
    // Downward sweep: clears a by subtracting a multiple of the row above.
    for (size_t i = 0; i + 1 < n; ++i) {
        const double k = a[i + 1] / b[i];
        b[i + 1] -= k * c[i];
        a[i + 1] = 0.0;
        r[i + 1] -= k * r[i];
    }
    // Upward sweep: clears c the same way. a is already 0, so b keeps its value and the system is
    // left diagonal.
    for (size_t i = n - 1; i-- > 0;) {
        const double k = c[i] / b[i + 1];
        b[i] -= k * a[i + 1];
        c[i] = 0.0;
        r[i] -= k * r[i + 1];
    }
    std::vector<double> m(n);
    for (size_t i = 0; i < n; ++i) m[i] = r[i] / b[i];
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vec2T<double>& p0 = anchors[i];
        const Vec2T<double>& p1 = anchors[i + 1];
        const double h = p1.x - p0.x;
        // The end is exclusive, so a whole-numbered anchor is sampled by the segment it starts. An
        // anchor at 20.5 makes level 20 appear twice, once from each side, and x never falls from
        // one point to the next.
        for (double f = std::trunc(p0.x); f < p1.x; f += 1.0) {
            const double t = (f - p0.x) / h;
            const double u = 1.0 - t;
            // Straight line plus cubic bend: in the example above level 3 has t = 0.5 and gets 3 +
            // 6 * 0.1875 = 4.125.
            const double y = t * p1.y + u * p0.y +
                             (h * h / 6.0) * ((t * t * t - t) * m[i + 1] + (u * u * u - u) * m[i]);
            points.emplace_back(f, y);
        }
    }
    // The last anchor's own level, which no segment reaches.
    points.push_back(anchors.back());
}

// The clamp is needed because a cubic can swing past its anchors and leave the range between them.
void ColorCurveSplineBuilder::format(std::vector<Vec2T<float>>& out) const {
    out.clear();
    out.reserve(mPoints.size());
    for (const Vec2T<double>& point : mPoints) {
        out.emplace_back(static_cast<float>(std::min(std::max(point.x, 0.0), mScale)),
                         static_cast<float>(std::min(std::max(point.y, 0.0), mScale)));
    }
}

void ColorCurveSplineBuilder::anchors(ColorCurveProperty::SplineData* spline) const {
    if (spline == nullptr) return;
    // Anchors are sorted by x, so those over the limit are dropped from the right end.
    const size_t count = std::min(mAnchors.size(), kMaxEditedAnchors);
    spline->points.resize(count);
    for (size_t i = 0; i < count; ++i) {
        spline->points[i] = Vec2T<double>(mAnchors[i].x / mScale, mAnchors[i].y / mScale);
    }
}

// Maps without the limit on count and without flipping y: halfway across a rect with x 10 and
// width 200 lands at 110.
void ColorCurveSplineBuilder::anchors(const RectT<float>& rect,
                                      std::vector<Vec2T<float>>& out) const {
    out.clear();
    out.reserve(mAnchors.size());
    for (const Vec2T<double>& anchor : mAnchors) {
        out.emplace_back(static_cast<float>(anchor.x / mScale * rect.width + rect.x),
                         static_cast<float>(anchor.y / mScale * rect.height + rect.y));
    }
}

}  // namespace Tolvane::Core
