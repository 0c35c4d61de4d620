// A rectangle of a render target's pixels, origin at the bottom left as GL counts window rows
// (the numbers glScissor and glCopyTexSubImage2D take). Drawings that know where their pixels
// lie hand such a box on, so that clears, copies and full-picture passes touch only those
// pixels instead of the whole target.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "Render/Foundation/Math/Mat4T.h"

namespace Tolvane::Core {

struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    static PixelBox Whole(int w, int h) { return PixelBox{0, 0, std::max(w, 0), std::max(h, 0)}; }
    bool empty() const { return width <= 0 || height <= 0; }
    int64_t area() const { return empty() ? 0 : static_cast<int64_t>(width) * height; }
    int right() const { return x + width; }
    int top() const { return y + height; }
    bool operator==(const PixelBox& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const PixelBox& o) const { return !(*this == o); }
    // The smallest box holding both; an empty box adds nothing.
    PixelBox united(const PixelBox& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        const int l = std::min(x, o.x), b = std::min(y, o.y);
        return PixelBox{l, b, std::max(right(), o.right()) - l, std::max(top(), o.top()) - b};
    }
    // The pixels in both; empty (all zero) when they do not meet.
    PixelBox intersected(const PixelBox& o) const {
        const int l = std::max(x, o.x), b = std::max(y, o.y);
        const int r = std::min(right(), o.right()), t = std::min(top(), o.top());
        if (r <= l || t <= b) return PixelBox{};
        return PixelBox{l, b, r - l, t - b};
    }
    bool intersects(const PixelBox& o) const { return !intersected(o).empty(); }
    // The pixels of this box outside inner, which it holds, as four strips: below, above, left
    // and right of inner (any of them may be empty).
    std::array<PixelBox, 4> around(const PixelBox& inner) const {
        return {PixelBox{x, y, width, inner.y - y},
                PixelBox{x, inner.top(), width, top() - inner.top()},
                PixelBox{x, inner.y, inner.x - x, inner.height},
                PixelBox{inner.right(), inner.y, right() - inner.right(), inner.height}};
    }
    // Every pixel of o (an empty o counts as held).
    bool contains(const PixelBox& o) const {
        return o.empty() ||
               (!empty() && o.x >= x && o.y >= y && o.right() <= right() && o.top() <= top());
    }
};

// A clear of part of a target is drawn, pixel by pixel, where a clear of the whole target is a
// fill (on llvmpipe five to eight times cheaper a pixel, and GPUs clear whole targets fastest
// too): whether clearing the whole width x height target costs less than clearing box, which
// is when box is at least 1 / kWholeClearShare of it. For pictures whose pixels outside box
// mean nothing or transparent.
constexpr int64_t kWholeClearShare = 8;
inline bool ClearsWholeTarget(const PixelBox& box, int width, int height) {
    return box.area() * kWholeClearShare >= PixelBox::Whole(width, height).area();
}

// The pixels of a width x height target that the points (x, y, 0, 1), count of them stride floats
// apart, can touch once taken to clip space by mvp: their bounding box grown by margin pixels and
// clipped to the target. flipY negates clip y first, as the vertex stages of the layer
// compositor and the shape painter do. The whole target when a point lands behind the eye
// (w <= 0) or off any finite position; an empty box for no points.
PixelBox ProjectedPixelBox(const Mat4T<float>& mvp, const float* xy, size_t count, size_t stride,
                           bool flipY, int width, int height, int margin);

// Whether the polygon through the points (x, y) (count of them, two floats apart), taken to a
// width x height target as ProjectedPixelBox takes them, is convex and holds every pixel of the
// target: its four corners lie inside or on its outline. False for fewer than three points, a
// point behind the eye or off any finite position, or a polygon that turns both ways.
bool ProjectedPolygonCovers(const Mat4T<float>& mvp, const float* xy, size_t count, bool flipY,
                            int width, int height);

// The pixels of a width x height target, within `within`, that lie inside the convex polygon
// through the points xy (taken to the target as ProjectedPolygonCovers takes them) at least a
// pixel deeper than any of the reach points (reachCount of them, reachStride floats apart):
// the polygon's bounding box drawn in by that depth and cut to whole pixels, when its corners
// lie that deep inside. Empty for a polygon that is not convex, a point behind the eye, or a
// polygon whose box drawn in does not lie inside it (a turned rectangle, a disc).
PixelBox ProjectedInnerBox(const Mat4T<float>& mvp, const float* xy, size_t count,
                           const float* reach, size_t reachCount, size_t reachStride, bool flipY,
                           int width, int height, const PixelBox& within);

}  // namespace Tolvane::Core
