#include "Render/GPU/PixelBox.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Tolvane::Core {

namespace {

// The window position of the point (x, y, 0, 1) taken to clip space by mvp (clip y negated first
// with flipY) on a width x height target; false behind the eye (w <= 0) or off any finite place.
bool ProjectToWindow(const Mat4T<float>& mvp, float x, float y, bool flipY, int width, int height,
                     float& wx, float& wy) {
    const float pw = mvp.at(3, 0) * x + mvp.at(3, 1) * y + mvp.at(3, 3);
    if (!(pw > 0.0f)) return false;
    const float px = (mvp.at(0, 0) * x + mvp.at(0, 1) * y + mvp.at(0, 3)) / pw;
    float py = (mvp.at(1, 0) * x + mvp.at(1, 1) * y + mvp.at(1, 3)) / pw;
    if (flipY) py = -py;
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    wx = (px + 1.0f) * 0.5f * static_cast<float>(width);
    wy = (py + 1.0f) * 0.5f * static_cast<float>(height);
    return true;
}

}  // namespace

PixelBox ProjectedPixelBox(const Mat4T<float>& mvp, const float* xy, size_t count, size_t stride,
                           bool flipY, int width, int height, int margin) {
    const PixelBox whole = PixelBox::Whole(width, height);
    if (count == 0 || xy == nullptr) return PixelBox{};
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        float wx = 0.0f, wy = 0.0f;
        if (!ProjectToWindow(mvp, xy[i * stride], xy[i * stride + 1], flipY, width, height, wx, wy))
            return whole;
        minX = i == 0 ? wx : std::min(minX, wx);
        maxX = i == 0 ? wx : std::max(maxX, wx);
        minY = i == 0 ? wy : std::min(minY, wy);
        maxY = i == 0 ? wy : std::max(maxY, wy);
    }
    const auto m = static_cast<float>(margin);
    const float left = std::max(0.0f, std::floor(minX) - m);
    const float bottom = std::max(0.0f, std::floor(minY) - m);
    const float right = std::min(static_cast<float>(width), std::ceil(maxX) + m);
    const float top = std::min(static_cast<float>(height), std::ceil(maxY) + m);
    if (!(right > left) || !(top > bottom)) return PixelBox{};
    return PixelBox{static_cast<int>(left), static_cast<int>(bottom),
                    static_cast<int>(right - left), static_cast<int>(top - bottom)};
}

namespace {

// The polygon through the points taken to the window (x, y pairs into window), and the sign of
// its turn: false for fewer than three points, a point behind the eye or off any finite place,
// or an outline that turns both ways (straight runs aside).
bool ProjectConvex(const Mat4T<float>& mvp, const float* xy, size_t count, bool flipY, int width,
                   int height, std::vector<double>& window, double& turn) {
    if (count < 3 || xy == nullptr || width <= 0 || height <= 0) return false;
    window.resize(count * 2);
    for (size_t i = 0; i < count; ++i) {
        float wx = 0.0f, wy = 0.0f;
        if (!ProjectToWindow(mvp, xy[i * 2], xy[i * 2 + 1], flipY, width, height, wx, wy))
            return false;
        window[i * 2] = wx;
        window[i * 2 + 1] = wy;
    }
    turn = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double* a = &window[i * 2];
        const double* b = &window[((i + 1) % count) * 2];
        const double* c = &window[((i + 2) % count) * 2];
        const double cross = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
        if (std::fabs(cross) <= 1e-9) continue;
        if (turn == 0.0) turn = cross;
        if ((cross > 0.0) != (turn > 0.0)) return false;
    }
    return turn != 0.0;
}

// The edges of a convex window polygon as lines: a point on each and its unit normal pointing
// into the polygon (edges of no length left out).
struct InwardEdge {
    double x, y, nx, ny;
};

void InwardEdges(const std::vector<double>& window, double turn, std::vector<InwardEdge>& edges) {
    const size_t count = window.size() / 2;
    edges.clear();
    for (size_t i = 0; i < count; ++i) {
        const double* a = &window[i * 2];
        const double* b = &window[((i + 1) % count) * 2];
        const double ex = b[0] - a[0], ey = b[1] - a[1];
        const double length = std::hypot(ex, ey);
        if (length <= 0.0) continue;
        const double sign = turn > 0.0 ? 1.0 : -1.0;
        edges.push_back({a[0], a[1], -ey / length * sign, ex / length * sign});
    }
}

// How deep (x, y) lies inside the convex polygon: its least signed distance from an edge,
// negative outside.
double DepthInside(const std::vector<InwardEdge>& edges, double x, double y) {
    double depth = std::numeric_limits<double>::infinity();
    for (const InwardEdge& e : edges) depth = std::min(depth, (x - e.x) * e.nx + (y - e.y) * e.ny);
    return depth;
}

}  // namespace

bool ProjectedPolygonCovers(const Mat4T<float>& mvp, const float* xy, size_t count, bool flipY,
                            int width, int height) {
    // A corner on the outline counts as inside within this many pixels.
    constexpr double kTolerance = 1e-3;
    std::vector<double> window;
    double turn = 0.0;
    if (!ProjectConvex(mvp, xy, count, flipY, width, height, window, turn)) return false;
    std::vector<InwardEdge> edges;
    InwardEdges(window, turn, edges);
    const double w = width, h = height;
    const double corners[4][2] = {{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}};
    for (const auto& corner : corners) {
        if (DepthInside(edges, corner[0], corner[1]) < -kTolerance) return false;
    }
    return true;
}

PixelBox ProjectedInnerBox(const Mat4T<float>& mvp, const float* xy, size_t count,
                           const float* reach, size_t reachCount, size_t reachStride, bool flipY,
                           int width, int height, const PixelBox& within) {
    std::vector<double> window;
    double turn = 0.0;
    if (!ProjectConvex(mvp, xy, count, flipY, width, height, window, turn)) return PixelBox{};
    std::vector<InwardEdge> edges;
    InwardEdges(window, turn, edges);
    double minX = window[0], maxX = window[0], minY = window[1], maxY = window[1];
    for (size_t i = 1; i < count; ++i) {
        minX = std::min(minX, window[i * 2]);
        maxX = std::max(maxX, window[i * 2]);
        minY = std::min(minY, window[i * 2 + 1]);
        maxY = std::max(maxY, window[i * 2 + 1]);
    }
    const PixelBox target = PixelBox::Whole(width, height).intersected(within);
    // The bounding box drawn in by inset and cut to whole pixels within the target, when its
    // corners lie that deep inside (the depth inside a convex polygon is least at a corner of
    // any box within it).
    auto innerBox = [&](double inset) {
        const double left = std::max<double>(std::ceil(minX + inset), target.x);
        const double bottom = std::max<double>(std::ceil(minY + inset), target.y);
        const double right = std::min<double>(std::floor(maxX - inset), target.right());
        const double top = std::min<double>(std::floor(maxY - inset), target.top());
        if (!(right > left) || !(top > bottom)) return PixelBox{};
        const double corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (const auto& corner : corners) {
            if (DepthInside(edges, corner[0], corner[1]) < inset) return PixelBox{};
        }
        return PixelBox{static_cast<int>(left), static_cast<int>(bottom),
                        static_cast<int>(right - left), static_cast<int>(top - bottom)};
    };
    // Most outlines (discs, turned rectangles) fail before the reach is looked at.
    if (target.empty() || innerBox(1.0).empty()) return PixelBox{};
    double deepest = 0.0;
    for (size_t i = 0; i < reachCount; ++i) {
        float wx = 0.0f, wy = 0.0f;
        if (!ProjectToWindow(mvp, reach[i * reachStride], reach[i * reachStride + 1], flipY, width,
                             height, wx, wy))
            return PixelBox{};
        deepest = std::max(deepest, DepthInside(edges, wx, wy));
    }
    return innerBox(deepest + 1.0);
}

}  // namespace Tolvane::Core
