/*
 * Turns a drawing's content shape into flattened points with directions, miter vectors and join
 * flags, and writes vertices into this cache's stretch of the drawing's shared list. A derived
 * cacheShape calls reflatten first, then calculateJoins, which needs the directions reflatten
 * leaves behind, and only then sizes mRange and writes through put. Vertex indices are relative to
 * mRange.start.
 */
#include "Render/Geometry/ShapeCache.h"

#include <algorithm>
#include <cmath>

#include "Render/Geometry/BevelCorners.h"
#include "Render/Geometry/DrawableShape.h"
#include "Render/Geometry/Shape.h"

namespace Tolvane::Core {

ShapeCache::ShapeCache(DrawableShape* drawing)
    : mDrawableShape(drawing), mFlatten(std::make_unique<FlattenShape>()) {}

// The drawing and its vertex buffer must still be alive here, because the range is handed back
// through them.
ShapeCache::~ShapeCache() { mDrawableShape->vertexBuffer().removeShaderVertices(mRange); }

bool ShapeCache::cacheShape(bool /*force*/) { return false; }

std::vector<ShapeBufferVertex>& ShapeCache::getCachedVertices() {
    return mDrawableShape->vertexBuffer().vertices();
}

RectT<float> ShapeCache::getCachedBounds() {
    // An all-zero box stands for bounds not gathered yet; the shape's own box then takes its
    // place. While mShape is null the zero box is returned.
    if (mBounds.x == 0 && mBounds.y == 0 && mBounds.width == 0 && mBounds.height == 0 && mShape) {
        mBounds = mShape->getBbox();
    }
    return mBounds;
}

void ShapeCache::reflatten(Shape* shape) {
    mFlatten->clear();
    mFlatten->flatten(shape, mDrawableShape->inverseScale());
    calculateCachedPathLengths();
    mDrawableShape->vertexBuffer().removeShaderVertices(mRange);
}

// The index advances even when the write is dropped, so the first and count values callers derive
// from it stay consistent.
int32_t ShapeCache::put(int32_t index, float x, float y, float u, float v) {
    if (index >= 0 && index < mRange.count) {
        auto& verts = getCachedVertices();
        const size_t at = static_cast<size_t>(mRange.start + index);
        if (at < verts.size()) ShapeBufferVertex::SetVertex(verts[at], x, y, u, v);
    }
    return index + 1;
}

const ShapeBufferVertex* ShapeCache::vertexAt(int32_t index) const {
    auto& verts = mDrawableShape->vertexBuffer().vertices();
    const size_t at = static_cast<size_t>(mRange.start + index);
    if (index < 0 || index >= mRange.count || at >= verts.size()) return nullptr;
    return &verts[at];
}

// With reset, the first vertex starts a new box and the rest extend it. A count of 0 leaves
// mBounds untouched, so a caller must pass reset again for its next vertices.
void ShapeCache::updateBounds(int32_t first, int32_t count, bool reset) {
    for (int32_t i = 0; i < count; ++i) {
        const ShapeBufferVertex* v = vertexAt(first + i);
        if (!v) break;
        if (reset) {
            mBounds = RectT<float>(v->x, v->y, 0, 0);
            reset = false;
            continue;
        }
        const float minX = std::min(mBounds.x, v->x);
        const float minY = std::min(mBounds.y, v->y);
        const float maxX = std::max(mBounds.x + mBounds.width, v->x);
        const float maxY = std::max(mBounds.y + mBounds.height, v->y);
        mBounds = RectT<float>(minX, minY, maxX - minX, maxY - minY);
    }
}

void ShapeCache::calculateCachedPathLengths() {
    auto& points = mFlatten->getPoints();
    for (PathCache& path : mFlatten->getPaths()) {
        if (path.count <= 0) continue;
        PathFlattenPoint* pts = &points[static_cast<size_t>(path.first)];
        const PathFlattenPoint& first = pts[0];
        const PathFlattenPoint& last = pts[path.count - 1];
        // A last point within 1e-6 of the first is dropped, since the wrap-around below already
        // joins last to first. A square given as 5 points ends with count 4 and closed set.
        if (path.count > 1 && std::fabs(first.x - last.x) <= 1e-6f &&
            std::fabs(first.y - last.y) <= 1e-6f) {
            --path.count;
            path.closed = true;
        }
        // j trails i and starts at the last point, so each point gets the unit vector to its
        // successor, the last one back to the first. Segments of 1e-6 or shorter keep their raw
        // difference, avoiding a division by almost zero.
        for (int32_t i = 0, j = path.count - 1; i < path.count; j = i++) {
            PathFlattenPoint& p0 = pts[j];
            const PathFlattenPoint& p1 = pts[i];
            p0.dx = p1.x - p0.x;
            p0.dy = p1.y - p0.y;
            p0.len = std::sqrt(p0.dx * p0.dx + p0.dy * p0.dy);
            if (p0.len > 1e-6f) {
                p0.dx /= p0.len;
                p0.dy /= p0.len;
            }
        }
    }
}

void ShapeCache::calculateJoins(float w, int lineJoin, float miterLimit) {
    const float iw = w > 0.0f ? 1.0f / w : 0.0f;
    auto& points = mFlatten->getPoints();
    for (PathCache& path : mFlatten->getPaths()) {
        path.nbevel = 0;
        if (path.count <= 0) continue;
        PathFlattenPoint* pts = &points[static_cast<size_t>(path.first)];
        int32_t left = 0;
        for (int32_t i = 0, j = path.count - 1; i < path.count; j = i++) {
            const PathFlattenPoint& p0 = pts[j];
            PathFlattenPoint& p1 = pts[i];
            // The average of the two segment normals (dy, -dx) is divided by its squared length,
            // so an offset along it keeps its distance from both sides. Normals (1, 0) and (0, 1)
            // average to (0.5, 0.5), dmr2 is 0.5 and the result is (1, 1). The cap of 600 holds
            // for near-reversals.
            p1.dmx = (p0.dy + p1.dy) * 0.5f;
            p1.dmy = (-p0.dx - p1.dx) * 0.5f;
            const float dmr2 = p1.dmx * p1.dmx + p1.dmy * p1.dmy;
            if (dmr2 > 1e-6f) {
                const float scale = std::min(1.0f / dmr2, 600.0f);
                p1.dmx *= scale;
                p1.dmy *= scale;
            }
            p1.flags &= PathFlattenPoint::kCorner;
            const float cross = p1.dx * p0.dy - p0.dx * p1.dy;
            if (cross > 0.0f) {
                p1.flags |= PathFlattenPoint::kLeft;
                ++left;
            }
            // The miter is 1 / sqrt(dmr2) long in units of w. Where that exceeds the shorter
            // neighbouring segment, the inner corner would overshoot it and is bevelled instead.
            const float limit = std::max(1.01f, std::min(p0.len, p1.len) * iw);
            if (dmr2 * limit * limit < 1.0f) p1.flags |= PathFlattenPoint::kInnerBevel;
            if ((p1.flags & PathFlattenPoint::kCorner) &&
                (dmr2 * miterLimit * miterLimit < 1.0f || lineJoin == 0 || lineJoin == 1)) {
                p1.flags |= PathFlattenPoint::kBevel;
            }
            if (p1.flags & (PathFlattenPoint::kBevel | PathFlattenPoint::kInnerBevel))
                ++path.nbevel;
        }
        // A straight-through point has cross 0 and is not counted as left, so one such point is
        // enough to make the path non-convex.
        path.convex = left == path.count;
    }
}

// Writes strip pairs, left side then right, for the join at p1, with p0 the point before it. On a
// left turn the left side is the inner one and gets the corners from Choose; a right turn mirrors
// this with -rw. A full bevel writes 8 vertices, an inner bevel alone 10.
int32_t ShapeCache::bevelJoins(int32_t i, const PathFlattenPoint& p0, const PathFlattenPoint& p1,
                               float lw, float rw, float lu, float ru) {
    const float dlx0 = p0.dy, dly0 = -p0.dx;
    const float dlx1 = p1.dy, dly1 = -p1.dx;
    const bool inner = (p1.flags & PathFlattenPoint::kInnerBevel) != 0;
    const bool bevel = (p1.flags & PathFlattenPoint::kBevel) != 0;
    float x0, y0, x1, y1;
    if (p1.flags & PathFlattenPoint::kLeft) {
        BevelCorners::Choose(inner, p0, p1, lw, x0, y0, x1, y1);
        i = put(i, x0, y0, lu, 1);
        i = put(i, p1.x - dlx0 * rw, p1.y - dly0 * rw, ru, 1);
        if (bevel) {
            i = put(i, x0, y0, lu, 1);
            i = put(i, p1.x - dlx0 * rw, p1.y - dly0 * rw, ru, 1);
            i = put(i, x1, y1, lu, 1);
            i = put(i, p1.x - dlx1 * rw, p1.y - dly1 * rw, ru, 1);
        } else {
            // The outer side keeps its miter point here, reached by way of the centre; writing
            // that point twice gives zero-area triangles that keep the strip in order.
            const float rx0 = p1.x - p1.dmx * rw;
            const float ry0 = p1.y - p1.dmy * rw;
            i = put(i, p1.x, p1.y, 0.5f, 1);
            i = put(i, p1.x - dlx0 * rw, p1.y - dly0 * rw, ru, 1);
            i = put(i, rx0, ry0, ru, 1);
            i = put(i, rx0, ry0, ru, 1);
            i = put(i, p1.x, p1.y, 0.5f, 1);
            i = put(i, p1.x - dlx1 * rw, p1.y - dly1 * rw, ru, 1);
        }
        i = put(i, x1, y1, lu, 1);
        i = put(i, p1.x - dlx1 * rw, p1.y - dly1 * rw, ru, 1);
    } else {
        BevelCorners::Choose(inner, p0, p1, -rw, x0, y0, x1, y1);
        i = put(i, p1.x + dlx0 * lw, p1.y + dly0 * lw, lu, 1);
        i = put(i, x0, y0, ru, 1);
        if (bevel) {
            i = put(i, p1.x + dlx0 * lw, p1.y + dly0 * lw, lu, 1);
            i = put(i, x0, y0, ru, 1);
            i = put(i, p1.x + dlx1 * lw, p1.y + dly1 * lw, lu, 1);
            i = put(i, x1, y1, ru, 1);
        } else {
            const float lx0 = p1.x + p1.dmx * lw;
            const float ly0 = p1.y + p1.dmy * lw;
            i = put(i, p1.x + dlx0 * lw, p1.y + dly0 * lw, lu, 1);
            i = put(i, p1.x, p1.y, 0.5f, 1);
            i = put(i, lx0, ly0, lu, 1);
            i = put(i, lx0, ly0, lu, 1);
            i = put(i, p1.x + dlx1 * lw, p1.y + dly1 * lw, lu, 1);
            i = put(i, p1.x, p1.y, 0.5f, 1);
        }
        i = put(i, p1.x + dlx1 * lw, p1.y + dly1 * lw, lu, 1);
        i = put(i, x1, y1, ru, 1);
    }
    return i;
}

}  // namespace Tolvane::Core
