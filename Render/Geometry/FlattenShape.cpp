/*
 * Turns a shape's lines and curves into runs of points that stand for them within a tolerance. All
 * paths share one point list, each path being a first index and a count, so points can only be
 * added to the newest path. flattenPath appends the paths, splitting curves by recursive halving,
 * and then makes a second pass over the new ones to drop a repeated closing point and turn each
 * outline the way its winding asks. Calls accumulate until clear.
 */
#include "Render/Geometry/FlattenShape.h"

#include <algorithm>
#include <cmath>

#include "Render/Geometry/Shape.h"

namespace Tolvane::Core {

namespace {

// An absolute distance per axis in the shape's own units; it does not grow with the scale.
constexpr float kPointEpsilon = 1e-6f;

bool samePoint(float ax, float ay, float bx, float by) {
    return std::fabs(ax - bx) <= kPointEpsilon && std::fabs(ay - by) <= kPointEpsilon;
}

}  // namespace

void FlattenShape::clear() {
    mPoints.clear();
    mPaths.clear();
}

void FlattenShape::addPath() {
    PathCache path;
    path.first = static_cast<int32_t>(mPoints.size());
    mPaths.push_back(path);
}

// A point on top of the previous one is merged and its flags are added to it, so a corner that
// falls on a smooth curve point still ends up marked as a corner. The first point opens a path if
// there is none.
void FlattenShape::addPoint(const Vec2T<float>& p, int32_t flags) {
    if (mPaths.empty()) addPath();
    PathCache& path = mPaths.back();
    // The count guards the comparison: without it a new path starting where the previous one ended
    // would merge its first point into that path.
    if (path.count > 0) {
        PathFlattenPoint& last = mPoints.back();
        if (samePoint(last.x, last.y, p.x, p.y)) {
            last.flags |= flags;
            return;
        }
    }
    PathFlattenPoint point;
    point.x = p.x;
    point.y = p.y;
    point.flags = flags;
    mPoints.push_back(point);
    ++path.count;
}

void FlattenShape::pathWinding(int32_t winding) {
    if (!mPaths.empty()) mPaths.back().winding = winding;
}

void FlattenShape::closePath() {
    if (!mPaths.empty()) mPaths.back().closed = true;
}

// Sums a fan of triangles from the first point. The points (0,0), (1,0), (1,1), (0,1) give 1 + 1,
// halved to 1; the reverse order gives -1. Fewer than three points enclose nothing.
float FlattenShape::polyAreaS(int32_t first, int32_t count) const {
    if (count < 3) return 0.0f;
    const PathFlattenPoint& a = mPoints[first];
    float area = 0.0f;
    for (int32_t i = 2; i < count; ++i) {
        const PathFlattenPoint& b = mPoints[first + i - 1];
        const PathFlattenPoint& c = mPoints[first + i];
        area += (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    }
    return area * 0.5f;
}

void FlattenShape::polyReverseS(int32_t first, int32_t count) {
    std::reverse(mPoints.begin() + first, mPoints.begin() + first + count);
}

void FlattenShape::flattenPath(Shape* shape, float scale) {
    if (!shape) return;
    // Paths already in the list were finished by an earlier call, so the second pass starts after
    // them.
    const size_t firstNewPath = mPaths.size();
    for (const auto& path : shape->getPaths()) {
        const auto& segments = path->segments();
        if (segments.empty()) continue;
        addPath();
        // Only the start is added here; each segment then adds the points after its own start, so
        // shared ends are not stored twice.
        addPoint(segments.front()->startPoint(), PathFlattenPoint::kCorner);
        for (const auto& segment : segments) {
            const auto& p = segment->getPoints();
            switch (segment->getOrder()) {
                case 1:
                    addPoint(segment->lastPoint(), PathFlattenPoint::kCorner);
                    break;
                case 2:
                    // The corner flag is meant for the curve's end, where it meets the next
                    // segment; the points inside the curve get 0.
                    tesselateBezierS(p[0], p[1], p[2], 0, PathFlattenPoint::kCorner, scale);
                    break;
                default:
                    tesselateBezierS(p[0], p[1], p[2], p[3], 0, PathFlattenPoint::kCorner, scale);
                    break;
            }
        }
        pathWinding(path->getDirection());
        if (path->isClosed()) closePath();
    }
    for (size_t i = firstNewPath; i < mPaths.size(); ++i) {
        PathCache& path = mPaths[i];
        if (path.count > 1) {
            const PathFlattenPoint& first = mPoints[path.first];
            const PathFlattenPoint& last = mPoints[path.first + path.count - 1];
            // A square given as five points, the last equal to the first, becomes four points and
            // closed even if the path was not marked so. No corner is lost with the dropped point,
            // as the first one already carries the flag.
            if (samePoint(first.x, first.y, last.x, last.y)) {
                // The last path's points are at the end of the list; an earlier path keeps the
                // dropped point in storage but no longer counts it.
                --path.count;
                path.closed = true;
            }
        }
        if (path.count > 2) {
            // Solid outlines end with a negative area by this formula, holes with a positive
            // one: then every corner's join normal points into the filled side, which centres
            // the anti-aliasing fringe on the outline and makes convex outlines turn left only.
            const float area = polyAreaS(path.first, path.count);
            // A square of area 1 with winding 1 is reversed to -1, while with winding 2 it stays.
            // Other windings and zero areas keep their order.
            if ((path.winding == 1 && area > 0.0f) || (path.winding == 2 && area < 0.0f)) {
                polyReverseS(path.first, path.count);
            }
        }
    }
}

void FlattenShape::tesselateBezierS(const Vec2T<float>& p0, const Vec2T<float>& p1,
                                    const Vec2T<float>& p2, int level, int32_t flags, float scale) {
    if (level > kMaxTesselationLevel) return;
    // This is the control point's distance from the chord times the chord's length, so the test
    // below compares squared distances without a root or a division. For (0,0), (5,4), (10,0) it
    // is -40, and 1600 / 100 = 16 is the distance 4 squared. A larger scale accepts a flatter,
    // coarser result.
    const float a = (p1.x - p2.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p2.y);
    const float dx = p2.x - p0.x;
    const float dy = p2.y - p0.y;
    if (a * a < mFlattenPercision * scale * (dx * dx + dy * dy)) {
        addPoint(p2, flags);
        return;
    }
    const Vec2T<float> p01 = (p0 + p1) * 0.5f;
    const Vec2T<float> p12 = (p1 + p2) * 0.5f;
    const Vec2T<float> mid = (p01 + p12) * 0.5f;
    // The first half runs first to keep the points in order along the curve, and its end, the
    // split point, is no corner.
    tesselateBezierS(p0, p01, mid, level + 1, 0, scale);
    tesselateBezierS(mid, p12, p2, level + 1, flags, scale);
}

void FlattenShape::tesselateBezierS(const Vec2T<float>& p1, const Vec2T<float>& p2,
                                    const Vec2T<float>& p3, const Vec2T<float>& p4, int level,
                                    int32_t flags, float scale) {
    if (level > kMaxTesselationLevel) return;
    const float dx = p4.x - p1.x;
    const float dy = p4.y - p1.y;
    // Both distances are taken without sign, or an S-shaped curve with control points on opposite
    // sides would cancel to zero and pass as straight.
    const float d2 = std::fabs((p2.x - p4.x) * dy - (p2.y - p4.y) * dx);
    const float d3 = std::fabs((p3.x - p4.x) * dy - (p3.y - p4.y) * dx);
    // For (0,0), (0,3), (10,3), (10,0) both terms are 30, and 3600 / 100 = 36 is (3 + 3) squared.
    // The strict comparison matters for a loop whose ends coincide: both sides are 0, so it is
    // split instead of collapsing to a point.
    if ((d2 + d3) * (d2 + d3) < mFlattenPercision * scale * (dx * dx + dy * dy)) {
        addPoint(p4, flags);
        return;
    }
    const Vec2T<float> p12 = (p1 + p2) * 0.5f;
    const Vec2T<float> p23 = (p2 + p3) * 0.5f;
    const Vec2T<float> p34 = (p3 + p4) * 0.5f;
    const Vec2T<float> p123 = (p12 + p23) * 0.5f;
    const Vec2T<float> p234 = (p23 + p34) * 0.5f;
    // This point lies on the curve at its middle parameter and is shared by both halves, which
    // leaves no gap between them.
    const Vec2T<float> p1234 = (p123 + p234) * 0.5f;
    tesselateBezierS(p1, p12, p123, p1234, level + 1, 0, scale);
    tesselateBezierS(p1234, p234, p34, p4, level + 1, flags, scale);
}

}  // namespace Tolvane::Core
