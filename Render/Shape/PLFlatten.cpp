/*
 * Converts a path's straight and cubic segments into a polyline held in mCache. flattenPath sets
 * the tolerances, empties the cache, sends the segments through bezier to tesselateBezier, then
 * settles closing and direction. The subdividers halve a curve until it is flat enough, and
 * addPoint thins out points that nearly coincide. tesselateBezier2 is a variant that also weighs
 * the angles between the control points. box and polyAreaS read the cached points, while isConvex
 * works on a list passed in.
 */
#include "Render/Shape/PLFlatten.h"

#include <algorithm>
#include <cmath>

#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

// The two limits are 10 and 12 degrees in radians, about 0.1745 and 0.2094; they steer
// tesselateBezier2.
PLFlatten::PLFlatten(PLPath* path)
    : mAngleTolerance(static_cast<double>(10.0f * 0.017453292f)),
      mCuspLimit(static_cast<double>(12.0f * 0.017453292f)),
      mCache(std::make_shared<PLPathCache>()),
      mPath(path) {
    mCache->sourcePath = path;
}

void PLFlatten::clear() {
    // Without this reset, box() would go on returning the rectangle of the previous points.
    mBox = RectT<double>();
    mCache->closed = false;
    mCache->points.clear();
}

// A point is dropped only when both axes are within the tolerance of the last one kept. With a
// tolerance of 0.5, after (10, 10) the point (10.4, 10.5) is dropped and (10.4, 10.6) is kept.
void PLFlatten::addPoint(const Vec2T<double>& p) {
    auto& points = mCache->points;
    if (!points.empty() && std::fabs(p.x - points.back().x) <= mTolerance &&
        std::fabs(p.y - points.back().y) <= mTolerance) {
        return;
    }
    points.push_back(p);
}

void PLFlatten::flattenPath(PLPath* path, float x) {
    // The tolerance comes to half of x: x = 1 gives 0.5, squared 0.25. It must be set before the
    // first addPoint. clear() precedes the null test so that a null path leaves an empty polyline.
    const float quarter = x * 0.25f;
    mTolerance = static_cast<double>(quarter + quarter);
    mSquaredTolerance = mTolerance * mTolerance;
    clear();
    if (!path) return;
    const PLPathData& value = path->pathValue();
    const auto& pts = value.points;
    // The test on pts also guards pts.size() - 1 below, which would wrap round to a huge size_t
    // for an empty list.
    if (value.commands.empty() || pts.empty()) return;

    addPoint(pts[0].vertex);
    // A malformed value may hold more commands than segments: the surplus is ignored.
    const size_t segments = std::min(value.commands.size(), pts.size() - 1);
    for (size_t i = 0; i < segments; ++i) {
        const PLPathPointData& p = pts[i];
        const PLPathPointData& q = pts[i + 1];
        if (value.commands[i] == PLPathData::kCommandCubic) {
            // Tangents are offsets from their vertex, so adding the two gives the control point.
            bezier(p.vertex, p.vertex + p.outTangent, q.vertex + q.inTangent, q.vertex, 0, 0);
        } else {
            addPoint(q.vertex);
        }
    }
    mCache->closed = path->isClosed();
    if (mCache->closed) {
        const PLPathPointData& last = pts.back();
        const PLPathPointData& first = pts.front();
        // Only a curved closing side needs points; a straight one is implied by the closed flag.
        if (!last.outTangent.isZero() || !first.inTangent.isZero()) {
            bezier(last.vertex, last.vertex + last.outTangent, first.vertex + first.inTangent,
                   first.vertex, 0, 0);
        }
    }
    auto& points = mCache->points;
    // The closing curve ends on the first vertex, and an open path may return there too: the
    // repeated point goes and the contour counts as closed. A polyline of one point matches
    // itself, so it ends up empty and closed.
    if (!points.empty() && std::fabs(points.back().x - points.front().x) <= kCloseDistance &&
        std::fabs(points.back().y - points.front().y) <= kCloseDistance) {
        points.pop_back();
        mCache->closed = true;
    }
    if (path->direction() == kPLPathDirectionReversed) polyReverseS();
}

RectT<double> PLFlatten::box() {
    // A box with area is reused until clear(). A horizontal or vertical line has a zero side, so
    // it is measured again on each call.
    if (mBox.width > 0 && mBox.height > 0) return mBox;
    const auto& points = mCache->points;
    if (points.size() < 2) return mBox;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const auto& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    mBox = RectT<double>(minX, minY, maxX - minX, maxY - minY);
    return mBox;
}

void PLFlatten::bezier(const Vec2T<double>& p1, const Vec2T<double>& p2, const Vec2T<double>& p3,
                       const Vec2T<double>& p4, int level, int /*type*/) {
    tesselateBezier(p1, p2, p3, p4, level);
}

void PLFlatten::bezier(const Vec2T<double>& p1, const Vec2T<double>& p2, const Vec2T<double>& p3,
                       int level, int /*type*/) {
    tesselateBezier(p1, p2, p3, level);
}

// p1 is not added here: the caller must have added it already, as flattenPath does. Pieces deeper
// than kMaxLevel add nothing, so the polyline bridges them with a straight line.
void PLFlatten::tesselateBezier(const Vec2T<double>& p1, const Vec2T<double>& p2,
                                const Vec2T<double>& p3, const Vec2T<double>& p4, int level) {
    if (level > kMaxLevel) return;
    const double dx = p4.x - p1.x;
    const double dy = p4.y - p1.y;
    const double d2 = std::fabs((p2.x - p4.x) * dy - (p2.y - p4.y) * dx);
    const double d3 = std::fabs((p3.x - p4.x) * dy - (p3.y - p4.y) * dx);
    // d2 and d3 are the control points' distances from the chord times its length, so this tests
    // whether the distances sum to less than the tolerance without a root or a division. For a
    // chord of 10 and a tolerance of 0.5, two distances of 0.2 give 16 < 25 and pass; two of 0.3
    // give 36 and split. The strict comparison makes a curve whose ends meet split, since both
    // sides are 0.
    if ((d2 + d3) * (d2 + d3) < mSquaredTolerance * (dx * dx + dy * dy)) {
        addPoint(p4);
        return;
    }
    // De Casteljau halving: mid lies on the curve and is shared by both halves. The first half is
    // handled first so that points come out in path order.
    const Vec2T<double> p12 = (p1 + p2) * 0.5;
    const Vec2T<double> p23 = (p2 + p3) * 0.5;
    const Vec2T<double> p34 = (p3 + p4) * 0.5;
    const Vec2T<double> p123 = (p12 + p23) * 0.5;
    const Vec2T<double> p234 = (p23 + p34) * 0.5;
    const Vec2T<double> mid = (p123 + p234) * 0.5;
    tesselateBezier(p1, p12, p123, mid, level + 1);
    tesselateBezier(mid, p234, p34, p4, level + 1);
}

// Adds neither end, only the middle of each flat piece, so the caller supplies p1 and p3. For (0,
// 0), (5, 0.4), (10, 0) and a tolerance of 0.5, h * h is 16 < 25 and the point added is (5, 0.2).
void PLFlatten::tesselateBezier(const Vec2T<double>& p1, const Vec2T<double>& p2,
                                const Vec2T<double>& p3, int level) {
    if (level > kMaxLevel) return;
    const double dx = p3.x - p1.x;
    const double dy = p3.y - p1.y;
    const double h = (p2.x - p3.x) * dy - dx * (p2.y - p3.y);
    const Vec2T<double> p12 = (p1 + p2) * 0.5;
    const Vec2T<double> p23 = (p2 + p3) * 0.5;
    const Vec2T<double> mid = (p12 + p23) * 0.5;
    if (h * h < mSquaredTolerance * (dx * dx + dy * dy)) {
        addPoint(mid);
        return;
    }
    tesselateBezier(p1, p12, mid, level + 1);
    tesselateBezier(mid, p23, p3, level + 1);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// The turn between the directions a -> b and b -> c, folded into 0..pi.
double turnAngle(const Vec2T<double>& a, const Vec2T<double>& b, const Vec2T<double>& c) {
    // The raw difference can exceed pi: directions of 170 and -170 degrees differ by 340, which
    // folds to a turn of 20.
    double turn = std::fabs(std::atan2(c.y - b.y, c.x - b.x) - std::atan2(b.y - a.y, b.x - a.x));
    if (turn >= kPi) turn = 2 * kPi - turn;
    return turn;
}

double squaredDistance(const Vec2T<double>& a, const Vec2T<double>& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// Where p projects onto the line from a along (dx, dy), as a fraction of that step (k is its
// squared length).
double projection(const Vec2T<double>& p, const Vec2T<double>& a, double dx, double dy, double k) {
    // k must not be 0; the callers handle coinciding ends first. For p (3, 4), a (0, 0) and the
    // step (10, 0), the result is 0.3.
    return ((p.x - a.x) * dx + (p.y - a.y) * dy) / k;
}

// The squared distance from p to the segment a-b, given p's projection s onto it.
double squaredDistanceToSegment(const Vec2T<double>& p, const Vec2T<double>& a,
                                const Vec2T<double>& b, double s) {
    if (s <= 0) return squaredDistance(p, a);
    if (s >= 1) return squaredDistance(p, b);
    return squaredDistance(p, Vec2T<double>(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)));
}

}  // namespace

// Adds neither p1 nor p4. A piece ends when it is flat and its turns are either gentle or sharp
// enough to count as a cusp; otherwise it is halved.
void PLFlatten::tesselateBezier2(const Vec2T<double>& p1, const Vec2T<double>& p2,
                                 const Vec2T<double>& p3, const Vec2T<double>& p4, int level) {
    if (level > kMaxLevel) return;
    const Vec2T<double> p12 = (p1 + p2) * 0.5;
    const Vec2T<double> p23 = (p2 + p3) * 0.5;
    const Vec2T<double> p34 = (p3 + p4) * 0.5;
    const Vec2T<double> p123 = (p12 + p23) * 0.5;
    const Vec2T<double> p234 = (p23 + p34) * 0.5;
    const Vec2T<double> mid = (p123 + p234) * 0.5;

    const double dx = p4.x - p1.x;
    const double dy = p4.y - p1.y;
    const double k = dx * dx + dy * dy;
    double d2 = std::fabs((p2.x - p4.x) * dy - (p2.y - p4.y) * dx);
    double d3 = std::fabs((p3.x - p4.x) * dy - (p3.y - p4.y) * dx);
    const bool controlOff2 = d2 > kCollinearEpsilon;
    const bool controlOff3 = d3 > kCollinearEpsilon;
    const bool turnsMatter = mAngleTolerance >= kAngleToleranceEpsilon;

    if (!controlOff2 && !controlOff3) {
        // All four points on one line.
        if (k == 0) {
            // The ends coincide, so there is no chord to project onto. k can be 0 only in this
            // branch, because dx and dy of 0 make both cross products 0 as well.
            d2 = squaredDistance(p1, p2);
            d3 = squaredDistance(p4, p3);
        } else {
            const double s2 = projection(p2, p1, dx, dy, k);
            const double s3 = projection(p3, p1, dx, dy, k);
            // Both control points between the ends: the ends alone draw the piece.
            if (s2 > 0 && s2 < 1 && s3 > 0 && s3 < 1) return;
            // From here d2 and d3 are squared distances, no longer cross products, so they compare
            // directly with mSquaredTolerance. With ends (0, 0) and (10, 0), p2 at (-0.3, 0) gives
            // 0.09, below 0.25, and is added; at (-3, 0) it gives 9 and the piece is split.
            d2 = squaredDistanceToSegment(p2, p1, p4, s2);
            d3 = squaredDistanceToSegment(p3, p1, p4, s3);
        }
        if (d2 > d3) {
            if (d2 < mSquaredTolerance) {
                addPoint(p2);
                return;
            }
        } else if (d3 < mSquaredTolerance) {
            addPoint(p3);
            return;
        }
    } else if (!controlOff2) {
        // p1, p2 and p4 on one line.
        if (d3 * d3 <= mSquaredTolerance * k) {
            if (!turnsMatter) {
                addPoint(p23);
                return;
            }
            // p2 lies on the chord, so the bend at p3 decides. With the constructor's limits, a
            // turn below 10 degrees keeps both control points, one above 12 keeps only the corner
            // p3, and one in between is split further.
            const double turn = turnAngle(p2, p3, p4);
            if (turn < mAngleTolerance) {
                addPoint(p2);
                addPoint(p3);
                return;
            }
            if (mCuspLimit != 0 && turn > mCuspLimit) {
                addPoint(p3);
                return;
            }
        }
    } else if (!controlOff3) {
        // p1, p3 and p4 on one line.
        if (d2 * d2 <= mSquaredTolerance * k) {
            if (!turnsMatter) {
                addPoint(p23);
                return;
            }
            // The mirror case: p3 lies on the chord, so the bend at p2 decides.
            const double turn = turnAngle(p1, p2, p3);
            if (turn < mAngleTolerance) {
                addPoint(p2);
                addPoint(p3);
                return;
            }
            if (mCuspLimit != 0 && turn > mCuspLimit) {
                addPoint(p2);
                return;
            }
        }
    } else if ((d2 + d3) * (d2 + d3) <= mSquaredTolerance * k) {
        if (!turnsMatter) {
            addPoint(p23);
            return;
        }
        const double turn1 = turnAngle(p1, p2, p3);
        const double turn2 = turnAngle(p2, p3, p4);
        // The turns are summed for smoothness but tested singly for a cusp. At 10 and 12 degrees,
        // turns of 4 and 5 add p23, while 6 and 5 pass neither test and lead to a split.
        if (turn1 + turn2 < mAngleTolerance) {
            addPoint(p23);
            return;
        }
        if (mCuspLimit != 0) {
            if (turn1 > mCuspLimit) {
                addPoint(p2);
                return;
            }
            if (turn2 > mCuspLimit) {
                addPoint(p3);
                return;
            }
        }
    }
    tesselateBezier2(p1, p12, p123, mid, level + 1);
    tesselateBezier2(mid, p234, p34, p4, level + 1);
}

void PLFlatten::tesselateBezier2(const Vec2T<double>& p1, const Vec2T<double>& p2,
                                 const Vec2T<double>& p3, int level) {
    if (level > kMaxLevel) return;
    const Vec2T<double> p12 = (p1 + p2) * 0.5;
    const Vec2T<double> p23 = (p2 + p3) * 0.5;
    const Vec2T<double> mid = (p12 + p23) * 0.5;

    const double dx = p3.x - p1.x;
    const double dy = p3.y - p1.y;
    const double k = dx * dx + dy * dy;
    const double d = std::fabs((p2.x - p3.x) * dy - (p2.y - p3.y) * dx);
    if (d > kCollinearEpsilon) {
        if (d * d <= mSquaredTolerance * k &&
            (mAngleTolerance < kAngleToleranceEpsilon || turnAngle(p1, p2, p3) < mAngleTolerance)) {
            addPoint(mid);
            return;
        }
    } else {
        // All three points on one line.
        double distance;
        if (k == 0) {
            distance = squaredDistance(p2, p1);
        } else {
            const double s = projection(p2, p1, dx, dy, k);
            // p2 lies between the ends, so the straight line joining them already draws this
            // piece.
            if (s > 0 && s < 1) return;
            // Beyond an end, the overshoot is measured from the nearer one: p1 for s <= 0,
            // otherwise p3.
            distance = s <= 0 ? squaredDistance(p2, p1) : squaredDistance(p2, p3);
        }
        if (distance < mSquaredTolerance) {
            addPoint(p2);
            return;
        }
    }
    tesselateBezier2(p1, p12, mid, level + 1);
    tesselateBezier2(mid, p23, p3, level + 1);
}

// Sums signed triangles fanned out from the first point, so concave outlines come out right as
// well. The square (0, 0), (10, 0), (10, 10), (0, 10) gives -100, and the opposite order gives
// 100. The caller must keep first + count within the point list.
double PLFlatten::polyAreaS(size_t first, size_t count) const {
    if (count < 3) return 0.0;
    const auto& p = mCache->points;
    const Vec2T<double>& a = p[first];
    double area = 0.0;
    for (size_t k = 1; k + 1 < count; ++k) {
        const Vec2T<double>& b = p[first + k];
        const Vec2T<double>& c = p[first + k + 1];
        area += (b.y - a.y) * (c.x - a.x) - (b.x - a.x) * (c.y - a.y);
    }
    return area * 0.5;
}

void PLFlatten::polyReverseS() { std::reverse(mCache->points.begin(), mCache->points.end()); }

// Convex means that each corner turns the same way and the turns add up to one full circle. Fewer
// than four points pass without a test.
bool PLFlatten::isConvex(const std::vector<Vec2T<double>>& input) {
    if (input.size() < 4) return true;
    size_t n = input.size();
    // A repeated closing point would form an edge of almost no length, whose direction means
    // nothing.
    if (input.back().equal(input.front(), 1e-6)) --n;
    if (n < 3) return true;
    auto direction = [&](size_t from, size_t to) {
        return std::atan2(input[to].y - input[from].y, input[to].x - input[from].x);
    };
    double previous = direction(n - 2, n - 1);
    double sum = 0.0;
    int firstSign = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i == 0 ? n - 1 : i - 1;
        // Coinciding neighbours have no direction to compare, so the list is rejected.
        if (input[from].equal(input[i], 0.0)) return false;
        const double current = direction(from, i);
        // The turn at the corner input[from], brought into -pi..pi: from 135 to -135 degrees the
        // raw -270 becomes 90.
        double turn = current - previous;
        while (turn <= -kPi) turn += 2 * kPi;
        while (turn > kPi) turn -= 2 * kPi;
        const int turnSign = (turn > 0) - (turn < 0);
        if (i == 0) {
            // A straight corner fails here, and at later corners through the sign test, so a
            // square with an extra point halfway along a side is not convex.
            if (turnSign == 0) return false;
            firstSign = turnSign;
        } else if (turnSign != firstSign) {
            return false;
        }
        sum += turn;
        previous = current;
    }
    // Four turns of 90 degrees make one circle. A five-pointed star also turns one way throughout,
    // but makes two circles and is rejected.
    return std::fabs(std::round(sum / (2 * kPi))) == 1.0;
}

}  // namespace Tolvane::Core
