#include "Render/Tree/Masks/MaskBand.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A corner's sector has at most this many rim segments.
constexpr int kMaxSectorSegments = 64;

// Appends a piece of strip, joined to what the band holds so far by degenerate triangles.
class StripWriter {
public:
    explicit StripWriter(std::vector<PLVertexAnti>& out) : mOut(out) {}
    void begin(double x, double y, float u) {
        if (mStarted) mOut.push_back(mOut.back());
        const PLVertexAnti first{static_cast<float>(x), static_cast<float>(y), u, 1.0f};
        if (mStarted) mOut.push_back(first);
        mOut.push_back(first);
        mStarted = true;
    }
    void add(double x, double y, float u) {
        mOut.push_back({static_cast<float>(x), static_cast<float>(y), u, 1.0f});
    }

private:
    std::vector<PLVertexAnti>& mOut;
    bool mStarted = false;
};

}  // namespace

void MaskBand::Append(const ClipperLib::Path& ring, double fixedScale, double halfWidth,
                      double tolerance, std::vector<PLVertexAnti>& out) {
    if (!(halfWidth > 0.0) || !std::isfinite(halfWidth) || ring.size() < 2) return;
    // The ring in pixels without repeated points.
    std::vector<double> xy;
    xy.reserve(ring.size() * 2);
    for (const ClipperLib::IntPoint& p : ring) {
        const double x = static_cast<double>(p.X) / fixedScale;
        const double y = static_cast<double>(p.Y) / fixedScale;
        if (!xy.empty() && x == xy[xy.size() - 2] && y == xy[xy.size() - 1]) continue;
        xy.push_back(x);
        xy.push_back(y);
    }
    if (xy.size() >= 4 && xy[0] == xy[xy.size() - 2] && xy[1] == xy[xy.size() - 1])
        xy.resize(xy.size() - 2);
    const size_t n = xy.size() / 2;
    if (n < 2) return;
    const double w = halfWidth;
    // The angle one rim segment may span: its chord keeps within the tolerance of the circle.
    const double step =
        tolerance > 0.0 && tolerance < w ? 2.0 * std::acos(1.0 - tolerance / w) : kPi / 2.0;
    StripWriter strip(out);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const double ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
        const double length = std::hypot(bx - ax, by - ay);
        const double dx = (bx - ax) / length, dy = (by - ay) / length;
        // The edge's quad, u 0 on the side of (dy, -dx).
        strip.begin(ax + dy * w, ay - dx * w, 0.0f);
        strip.add(ax - dy * w, ay + dx * w, 1.0f);
        strip.add(bx + dy * w, by - dx * w, 0.0f);
        strip.add(bx - dy * w, by + dx * w, 1.0f);
        // The sector on the outer side of the corner at b, between the normals of the edges.
        const size_t k = (j + 1) % n;
        const double cx = xy[2 * k], cy = xy[2 * k + 1];
        const double nextLength = std::hypot(cx - bx, cy - by);
        const double ex = (cx - bx) / nextLength, ey = (cy - by) / nextLength;
        const double turn = std::atan2(dx * ey - dy * ex, dx * ex + dy * ey);
        if (std::fabs(turn) < 1e-9) continue;
        // Turning towards (-dy, dx) the outer side is (dy, -dx), and the other way round.
        const double side = turn > 0.0 ? 1.0 : -1.0;
        const double from = std::atan2(-dx * side, dy * side);
        const int segments =
            std::clamp(static_cast<int>(std::ceil(std::fabs(turn) / step)), 1, kMaxSectorSegments);
        strip.begin(bx, by, 0.5f);
        for (int s = 0; s <= segments; ++s) {
            const double a = from + turn * static_cast<double>(s) / segments;
            if (s > 0) strip.add(bx, by, 0.5f);
            strip.add(bx + std::cos(a) * w, by + std::sin(a) * w, 0.0f);
        }
    }
}

}  // namespace Tolvane::Core
