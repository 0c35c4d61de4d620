/*
 * Builds the triangle strips of a stroke from a drawing's flattened paths. cacheShape settles the
 * widths, flattens the shape, has the joins calculated, reserves one vertex range for all the
 * paths and then writes them one after another. A running index is handed through put, the caps
 * and the joins, each giving back the next free slot. Along the body the vertices come in pairs,
 * the (dy, -dx) side first with a third value of 0, the opposite side second with 1; points on the
 * centre line carry 0.5.
 */
#include "Render/Geometry/ShapeStrokeCache.h"

#include <algorithm>
#include <cmath>

#include "Render/Geometry/BevelCorners.h"
#include "Render/Geometry/DrawableShape.h"
#include "Render/Geometry/Shape.h"

namespace Tolvane::Core {

namespace {

constexpr float kPi = 3.14159265f;

}  // namespace

// A chord that spans the angle da leaves the arc by about tol, so the arc is divided by da and
// rounded up. With r = 10, tol = 0.25 and arc = pi, da is about 0.443 and the quotient 7.1, which
// gives 8.
int ShapeStrokeCache::hvCurveDivsS(float r, float arc, float tol) {
    const float da = std::acos(r / (r + tol)) * 2.0f;
    const float divs = std::ceil(arc / da);
    // Written as a negated comparison so that a NaN (radius and tolerance both zero) takes this
    // exit as well as an infinite quotient.
    if (!(divs < 1e6f)) return 2;  // zero radius or tolerance
    // At least 2, because the caps divide by ncap - 1 and roundJoin clamps to the range 2..ncap.
    return std::max(2, static_cast<int>(divs));
}

// Returns true only when the strips were built anew. Without force, vertices that are already
// cached are kept, though the fringe and stroke widths have been updated by then.
bool ShapeStrokeCache::cacheShape(bool force) {
    const float fringe = mInitFringeWidth * mDrawableShape->inverseScale();
    float width = std::clamp(mDrawableShape->strokeWidth(), 0.0f, kMaxStrokeWidth);
    if (fringe > width) width = fringe;
    mFringeWidth = fringe;
    mStrokeWidth = width;
    Shape* shape = mDrawableShape->contentShape();
    mShape = shape;
    if (!shape) return false;
    shape->commitShape();
    if (!force && !getCachedVertices().empty()) return false;

    reflatten(shape);
    const bool aa = mDrawableShape->antiAlias();
    // Anti-aliasing pushes each edge out by half a fringe: width 4 with fringe 1 gives 2.5 instead
    // of 2.
    const float hw = width * 0.5f + (aa ? fringe * 0.5f : 0.0f);
    const int ncap = hvCurveDivsS(hw, kPi, 0.25f * mDrawableShape->inverseScale());
    const int join = mDrawableShape->lineJoin();
    const int cap = mDrawableShape->lineCap();
    calculateJoins(hw, join, mDrawableShape->miterLimit());
    auto& paths = getCachedPaths();
    auto& points = getCachedPoints();

    // Upper bound of vertex pairs for one join: roundJoin writes two pairs before its arc, or
    // after it, and up to ncap pairs for the arc itself.
    const int32_t joinVerts = join == 0 ? ncap + 2 : 5;
    int32_t count = 0;
    for (const PathCache& path : paths) {
        count += (path.count + joinVerts * path.nbevel) * 2;
        // A closed path repeats its first pair; an open one needs room for two caps. With ncap = 8
        // and round joins and caps, an open path of 3 points with one bevel reserves (3 + 10) * 2
        // + 38 = 64 vertices, of which at most 56 are written.
        count += path.closed ? 2 : (cap == 0 ? 4 * ncap + 6 : 20);
    }
    mRange.count = count;
    // The count must be set first, since the allocation grows the list by it and fills in the
    // start.
    mDrawableShape->vertexBuffer().allocShaderVertices(mRange);

    int32_t index = 0;
    bool resetBounds = true;
    for (PathCache& path : paths) {
        path.fillFirst = path.fillCount = 0;
        path.strokeFirst = index;
        const PathFlattenPoint* pts =
            path.count > 0 ? &points[static_cast<size_t>(path.first)] : nullptr;
        const bool usable = path.closed ? path.count >= 2 : path.count >= 2;
        if (usable) {
            int32_t begin, end, p0Index;
            if (path.closed) {
                begin = 0;
                end = path.count;
                // The first point of a closed path is joined to the last one, so the walk begins
                // with that as its predecessor.
                p0Index = path.count - 1;
            } else {
                float dx = pts[1].x - pts[0].x;
                float dy = pts[1].y - pts[0].y;
                const float len = std::sqrt(dx * dx + dy * dy);
                // Coincident points would divide by zero; their near-zero direction is kept, and
                // the cap shrinks to about the point itself.
                if (len > 1e-6f) {
                    dx /= len;
                    dy /= len;
                }
                index = startCap(index, pts[0], dx, dy, hw, fringe, cap, ncap);
                // The caps cover both end points, so the loop takes the inner ones only. With two
                // points it does not run, and the strip between the caps is the whole segment.
                begin = 1;
                end = path.count - 1;
                p0Index = 0;
            }
            for (int32_t i = begin; i < end; ++i) {
                const PathFlattenPoint& p0 = pts[p0Index];
                const PathFlattenPoint& p1 = pts[i];
                if (p1.flags & (PathFlattenPoint::kBevel | PathFlattenPoint::kInnerBevel)) {
                    index = join == 0 ? roundJoin(index, p0, p1, hw, hw, 0, 1, ncap)
                                      : bevelJoins(index, p0, p1, hw, hw, 0, 1);
                } else {
                    // Without a bevel flag one pair is enough, set to either side of the point
                    // along (dmx, dmy).
                    index = put(index, p1.x + p1.dmx * hw, p1.y + p1.dmy * hw, 0, 1);
                    index = put(index, p1.x - p1.dmx * hw, p1.y - p1.dmy * hw, 1, 1);
                }
                p0Index = i;
            }
            if (path.closed) {
                const ShapeBufferVertex* a = vertexAt(path.strokeFirst);
                const ShapeBufferVertex* b = vertexAt(path.strokeFirst + 1);
                if (a && b) {
                    // The strip is closed by repeating its first two positions, copied out before
                    // put writes any further.
                    const ShapeBufferVertex first = *a;
                    const ShapeBufferVertex second = *b;
                    index = put(index, first.x, first.y, 0, 1);
                    index = put(index, second.x, second.y, 1, 1);
                }
            } else {
                const PathFlattenPoint& prev = pts[path.count - 2];
                const PathFlattenPoint& last = pts[path.count - 1];
                float dx = last.x - prev.x;
                float dy = last.y - prev.y;
                const float len = std::sqrt(dx * dx + dy * dy);
                if (len > 1e-6f) {
                    dx /= len;
                    dy /= len;
                }
                index = endCap(index, last, dx, dy, hw, fringe, cap, ncap);
            }
        }
        // Counts what was written rather than what was reserved. The next path starts right here,
        // so the unused slots gather at the end of the range.
        path.strokeCount = index - path.strokeFirst;
        updateBounds(path.strokeFirst, path.strokeCount, resetBounds);
        // The reset is passed on until some path has written vertices, so an empty leading path
        // does not use it up.
        resetBounds = resetBounds && path.strokeCount == 0;
    }
    return true;
}

// Writes the cap ahead of the body and ends with the body's first pair. (dx, dy) points into the
// path, so the cap grows against it. A cap value other than 0, 1 or 2 writes nothing.
int32_t ShapeStrokeCache::startCap(int32_t i, const PathFlattenPoint& p, float dx, float dy,
                                   float hw, float fringe, int cap, int ncap) {
    const float dlx = dy, dly = -dx;
    if (cap == 0) {
        // A half circle as a fan, each rim point followed by the centre. For p = (0, 0), direction
        // (1, 0), hw = 2 and ncap = 3 the rim goes (0, 2), (-2, 0), (0, -2).
        for (int k = 0; k < ncap; ++k) {
            const float a = static_cast<float>(k) / static_cast<float>(ncap - 1) * kPi;
            const float ax = std::cos(a) * hw, ay = std::sin(a) * hw;
            i = put(i, p.x - dlx * ax - dx * ay, p.y - dly * ax - dy * ay, 0, 1);
            i = put(i, p.x, p.y, 0.5f, 1);
        }
        i = put(i, p.x + dlx * hw, p.y + dly * hw, 0, 1);
        i = put(i, p.x - dlx * hw, p.y - dly * hw, 1, 1);
    } else if (cap == 1) {
        i = put(i, p.x - dlx * hw, p.y - dly * hw, 0, 1);
        i = put(i, p.x, p.y, 0.5f, 1);
        i = put(i, p.x - dlx * hw - dx * hw, p.y - dly * hw - dy * hw, 0, 1);
        i = put(i, p.x, p.y, 0.5f, 1);
        i = put(i, p.x + dlx * hw - dx * hw, p.y + dly * hw - dy * hw, 0, 1);
        i = put(i, p.x, p.y, 0.5f, 1);
        i = put(i, p.x + dlx * hw, p.y + dly * hw, 0, 1);
        i = put(i, p.x - dlx * hw, p.y - dly * hw, 1, 1);
    } else if (cap == 2) {
        // The outer pair lies one fringe beyond the end with a last value of 0, the inner pair at
        // the end with 1, so the value ramps across the fringe.
        i = put(i, p.x + dlx * hw - dx * fringe, p.y + dly * hw - dy * fringe, 0, 0);
        i = put(i, p.x - dlx * hw - dx * fringe, p.y - dly * hw - dy * fringe, 1, 0);
        i = put(i, p.x + dlx * hw, p.y + dly * hw, 0, 1);
        i = put(i, p.x - dlx * hw, p.y - dly * hw, 1, 1);
    }
    return i;
}

// Mirrors startCap: the body's last pair comes first and the cap follows, growing along (dx, dy),
// which points out of the path.
int32_t ShapeStrokeCache::endCap(int32_t i, const PathFlattenPoint& p, float dx, float dy, float hw,
                                 float fringe, int cap, int ncap) {
    const float dlx = dy, dly = -dx;
    if (cap == 0) {
        i = put(i, p.x + dlx * hw, p.y + dly * hw, 0, 1);
        i = put(i, p.x - dlx * hw, p.y - dly * hw, 1, 1);
        for (int k = 0; k < ncap; ++k) {
            const float a = static_cast<float>(k) / static_cast<float>(ncap - 1) * kPi;
            const float ax = std::cos(a) * hw, ay = std::sin(a) * hw;
            i = put(i, p.x, p.y, 0.5f, 1);
            i = put(i, p.x - dlx * ax + dx * ay, p.y - dly * ax + dy * ay, 0, 1);
        }
    } else if (cap == 1) {
        i = put(i, p.x + dlx * hw, p.y + dly * hw, 0, 1);
        i = put(i, p.x - dlx * hw, p.y - dly * hw, 1, 1);
        i = put(i, p.x, p.y, 0.5f, 1);
        i = put(i, p.x - dlx * hw, p.y - dly * hw, 0, 1);
        i = put(i, p.x, p.y, 0.5f, 1);
        i = put(i, p.x - dlx * hw + dx * hw, p.y - dly * hw + dy * hw, 0, 1);
        i = put(i, p.x, p.y, 0.5f, 1);
        i = put(i, p.x + dlx * hw + dx * hw, p.y + dly * hw + dy * hw, 0, 1);
        i = put(i, p.x, p.y, 0.5f, 1);
        i = put(i, p.x + dlx * hw, p.y + dly * hw, 0, 1);
    } else if (cap == 2) {
        i = put(i, p.x + dlx * hw, p.y + dly * hw, 0, 1);
        i = put(i, p.x - dlx * hw, p.y - dly * hw, 1, 1);
        i = put(i, p.x + dlx * hw + dx * fringe, p.y + dly * hw + dy * fringe, 0, 0);
        i = put(i, p.x - dlx * hw + dx * fringe, p.y - dly * hw + dy * fringe, 1, 0);
    }
    return i;
}

// Puts an arc on the outer side of the turn and the corners from BevelCorners::Choose on the inner
// side. Both branches write the lu side before the ru side, also within the arc, so the strip
// never swaps sides.
int32_t ShapeStrokeCache::roundJoin(int32_t i, const PathFlattenPoint& p0,
                                    const PathFlattenPoint& p1, float lw, float rw, float lu,
                                    float ru, int ncap) {
    const float dlx0 = p0.dy, dly0 = -p0.dx;
    const float dlx1 = p1.dy, dly1 = -p1.dx;
    const bool inner = (p1.flags & PathFlattenPoint::kInnerBevel) != 0;
    float x0, y0, x1, y1;
    if (p1.flags & PathFlattenPoint::kLeft) {
        BevelCorners::Choose(inner, p0, p1, lw, x0, y0, x1, y1);
        const float a0 = std::atan2(p0.dx, -p0.dy);
        float a1 = std::atan2(p1.dx, -p1.dy);
        // Keeps the sweep going downwards the short way: from -170 to 170 degrees, a1 becomes -190
        // and the arc spans 20 degrees, not 340.
        if (a1 > a0) a1 -= 2 * kPi;
        i = put(i, x0, y0, lu, 1);
        i = put(i, p1.x - dlx0 * rw, p1.y - dly0 * rw, ru, 1);
        // The share of a half turn sets the arc's points: 60 degrees with ncap = 8 gives
        // ceil(2.67) = 3. The upper limit keeps the join within the room cacheShape reserved.
        const int n = std::clamp(static_cast<int>(std::ceil((a0 - a1) / kPi * ncap)), 2, ncap);
        for (int k = 0; k < n; ++k) {
            const float a = a0 + static_cast<float>(k) / static_cast<float>(n - 1) * (a1 - a0);
            i = put(i, p1.x, p1.y, 0.5f, 1);
            i = put(i, p1.x + std::cos(a) * rw, p1.y + std::sin(a) * rw, ru, 1);
        }
        i = put(i, x1, y1, lu, 1);
        i = put(i, p1.x - dlx1 * rw, p1.y - dly1 * rw, ru, 1);
    } else {
        // The mirrored case: the negative width puts the inner corners on the other side, and the
        // arc's angle rises instead of falling.
        BevelCorners::Choose(inner, p0, p1, -rw, x0, y0, x1, y1);
        const float a0 = std::atan2(-p0.dx, p0.dy);
        float a1 = std::atan2(-p1.dx, p1.dy);
        if (a1 < a0) a1 += 2 * kPi;
        i = put(i, p1.x + dlx0 * lw, p1.y + dly0 * lw, lu, 1);
        i = put(i, x0, y0, ru, 1);
        const int n = std::clamp(static_cast<int>(std::ceil((a1 - a0) / kPi * ncap)), 2, ncap);
        for (int k = 0; k < n; ++k) {
            const float a = a0 + static_cast<float>(k) / static_cast<float>(n - 1) * (a1 - a0);
            i = put(i, p1.x + std::cos(a) * lw, p1.y + std::sin(a) * lw, lu, 1);
            i = put(i, p1.x, p1.y, 0.5f, 1);
        }
        i = put(i, p1.x + dlx1 * lw, p1.y + dly1 * lw, lu, 1);
        i = put(i, x1, y1, ru, 1);
    }
    return i;
}

}  // namespace Tolvane::Core
