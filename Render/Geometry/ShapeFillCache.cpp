/*
 * Builds the fill geometry of a drawing from its content shape: flatten, classify joins, reserve a
 * range, then write a fan and a fringe strip per path and one cover quad at the end. Each path
 * records where its fan and strip lie relative to the range, and the painter draws from those
 * records. The bounds grow with the vertices written, so the quad has to come last.
 */
#include "Render/Geometry/ShapeFillCache.h"

#include "Render/Geometry/DrawableShape.h"
#include "Render/Geometry/Shape.h"

namespace Tolvane::Core {

bool ShapeFillCache::cacheShape(bool force) {
    Shape* shape = mDrawableShape->contentShape();
    mShape = shape;
    if (!shape) return false;
    shape->commitShape();
    // Set before the early return, so the fringe width follows the drawing's scale even when the
    // vertices are kept.
    const float fringe = mInitFringeWidth * mDrawableShape->inverseScale();
    mFringeWidth = fringe;
    if (!force && !getCachedVertices().empty()) return false;

    reflatten(shape);
    const bool aa = mDrawableShape->antiAlias();
    // Join 2 is neither 0 nor 1, so a corner is bevelled only by the miter limit: dmr2 below 1 /
    // 2.4², about 0.174, which is a turn of more than about 131 degrees.
    calculateJoins(aa ? fringe : 0.0f, 2, kFillMiterLimit);
    auto& paths = getCachedPaths();
    auto& points = getCachedPoints();

    // An upper bound, as put drops what exceeds it. A 4-point square without bevels takes 6 + 4 +
    // 8 + 2 = 20; the 12 per bevelled point also covers its second fan vertex.
    int32_t count = 6;  // cover quad
    for (const PathCache& path : paths) {
        count += path.count;
        if (aa) count += 2 * path.count + 12 * path.nbevel + 2;
    }
    mRange.count = count;
    mDrawableShape->vertexBuffer().allocShaderVertices(mRange);

    const float woff = fringe * 0.5f;
    // With a fringe of 1, a single convex path gets a strip from 0.5 inside (u 0.5) to 0.5 outside
    // (u 1). Other paths start 1.5 inside at u 0, which again gives u 0.5 at the fan's edge.
    const bool halfFringe = paths.size() == 1 && paths[0].convex;
    const float lw = halfFringe ? woff : fringe + woff;
    const float lu = halfFringe ? 0.5f : 0.0f;
    const float rw = fringe - woff;
    const float ru = 1.0f;

    int32_t index = 0;
    bool resetBounds = true;
    for (PathCache& path : paths) {
        const PathFlattenPoint* pts =
            path.count > 0 ? &points[static_cast<size_t>(path.first)] : nullptr;
        path.fillFirst = index;
        if (!aa) {
            for (int32_t i = 0; i < path.count; ++i)
                index = put(index, pts[i].x, pts[i].y, 0.5f, 1);
        } else {
            for (int32_t i = 0, j = path.count - 1; i < path.count; j = i++) {
                const PathFlattenPoint& p0 = pts[j];
                const PathFlattenPoint& p1 = pts[i];
                // On a bevelled right turn one miter point would reach too far, so the fan takes
                // one vertex per adjoining segment.
                if ((p1.flags & PathFlattenPoint::kBevel) &&
                    !(p1.flags & PathFlattenPoint::kLeft)) {
                    index = put(index, p1.x + p0.dy * woff, p1.y - p0.dx * woff, 0.5f, 1);
                    index = put(index, p1.x + p1.dy * woff, p1.y - p1.dx * woff, 0.5f, 1);
                } else {
                    index = put(index, p1.x + p1.dmx * woff, p1.y + p1.dmy * woff, 0.5f, 1);
                }
            }
        }
        path.fillCount = index - path.fillFirst;
        updateBounds(path.fillFirst, path.fillCount, resetBounds);
        // The reset stays pending until some path has written a vertex.
        resetBounds = resetBounds && path.fillCount == 0;

        path.strokeFirst = index;
        if (aa && path.count > 0) {
            for (int32_t i = 0, j = path.count - 1; i < path.count; j = i++) {
                const PathFlattenPoint& p0 = pts[j];
                const PathFlattenPoint& p1 = pts[i];
                if (p1.flags & (PathFlattenPoint::kBevel | PathFlattenPoint::kInnerBevel)) {
                    index = bevelJoins(index, p0, p1, lw, rw, lu, ru);
                } else {
                    index = put(index, p1.x + p1.dmx * lw, p1.y + p1.dmy * lw, lu, 1);
                    index = put(index, p1.x - p1.dmx * rw, p1.y - p1.dmy * rw, ru, 1);
                }
            }
            // Repeating the first pair closes the strip into a ring.
            const ShapeBufferVertex* a = vertexAt(path.strokeFirst);
            const ShapeBufferVertex* b = vertexAt(path.strokeFirst + 1);
            if (a && b) {
                const ShapeBufferVertex first = *a;
                const ShapeBufferVertex second = *b;
                index = put(index, first.x, first.y, lu, 1);
                index = put(index, second.x, second.y, ru, 1);
            }
        }
        path.strokeCount = index - path.strokeFirst;
        updateBounds(path.strokeFirst, path.strokeCount, resetBounds);
        resetBounds = resetBounds && path.strokeCount == 0;
    }

    const RectT<float> b = mBounds;
    const float x = b.x, y = b.y, w = b.width, h = b.height;
    index = put(index, x - 1, y + h + 1, 0.5f, 1);
    index = put(index, x + w + 1, y + h + 1, 0.5f, 1);
    index = put(index, x + w + 1, y - 1, 0.5f, 1);
    index = put(index, x - 1, y + h + 1, 0.5f, 1);
    index = put(index, x + w + 1, y - 1, 0.5f, 1);
    put(index, x - 1, y - 1, 0.5f, 1);
    return true;
}

}  // namespace Tolvane::Core
