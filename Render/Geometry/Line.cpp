/*
 * Measures, cuts, moves and intersects straight segments. The control points are the source state;
 * cache derives box and length from them, and getBbox and length read those only after
 * updateCache. Methods that move the points end in markDirty, or return early where nothing would
 * move, while cuts leave this segment as it is and return new ones. subline is built on split,
 * split on get, and getTForX on smoothTForX.
 */
#include "Render/Geometry/Line.h"

#include <algorithm>
#include <cmath>

#include "Render/Geometry/Bezier.h"

namespace Tolvane::Core {

Line::Line(float x1, float y1, float x2, float y2) : mPoints{{x1, y1}, {x2, y2}} {}

Line::Line(const Vec2T<float>& start, const Vec2T<float>& end) : mPoints{start, end} {}

// Two points are stored even for a short list, because cache and get give up on fewer than two.
// Points after the second are ignored.
Line::Line(const std::vector<Vec2T<float>>& points) {
    const Vec2T<float> pad = points.empty() ? Vec2T<float>() : points.back();
    mPoints.push_back(points.size() > 0 ? points[0] : pad);
    mPoints.push_back(points.size() > 1 ? points[1] : pad);
}

void Line::cache() {
    if (mPoints.size() < 2) return;
    const Vec2T<float>& a = mPoints[0];
    const Vec2T<float>& b = mPoints[1];
    mBbox = RectT<float>(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                         std::fabs(b.y - a.y));
    mLength = mPoints.front().distance(mPoints.back());
}

RectT<float> Line::getBbox() {
    updateCache();
    return mBbox;
}

float Line::length() {
    updateCache();
    return mLength;
}

Vec2T<float> Line::get(float t) const {
    if (mPoints.size() < 2) return Vec2T<float>();
    // Both ends are returned as stored, not blended, so a piece cut at 0 or 1 meets the control
    // point without rounding. Any other t is blended, and one outside 0 to 1 extrapolates.
    if (t == 0.0f) return mPoints[0];
    if (t == 1.0f) return point(mOrder);
    return mPoints[0] * (1.0f - t) + mPoints[1] * t;
}

Vec2T<float> Line::point(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= mPoints.size()) return Vec2T<float>();
    return mPoints[static_cast<size_t>(i)];
}

std::unique_ptr<Line> Line::duplicate() const { return std::make_unique<Line>(*this); }

// Compares the detour through p with the length. For (0,0)-(10,0) and p = (5,1) the two distances
// sum to about 10.2, an excess of 0.2, so an error of 0.25 (limit 0.5) accepts p. t stays
// unwritten on failure.
bool Line::on(const Vec2T<float>& p, float* t, float error) {
    const float d1 = p.distance(startPoint());
    const float d2 = p.distance(lastPoint());
    const float len = length();
    if (std::fabs(d1 + d2 - len) >= std::sqrt(error)) return false;
    // A zero-length segment is a point: p is on it at parameter 0.
    if (t) *t = len > 0.0f ? d1 / len : 0.0f;
    return true;
}

Vec2T<float> Line::project(const Vec2T<float>& p, float* t, float* distance) {
    const Vec2T<float>& start = startPoint();
    const Vec2T<float> d = lastPoint() - start;
    const float lengthSquare = d.lengthSquare();
    // A zero-length segment projects everything onto its one point.
    const float f = lengthSquare > 0.0f ? (p - start).dot(d) / lengthSquare : 0.0f;
    // f is not limited: for (0,0)-(10,0) and p = (12,3) it is 120 / 100 = 1.2, the foot is (12,0)
    // and the distance 3.
    const Vec2T<float> foot = start + d * f;
    if (t) *t = f;
    if (distance) *distance = p.distance(foot);
    return foot;
}

Vec2T<float> Line::normal(float) const {
    const Vec2T<float> d = lastPoint() - startPoint();
    const float len = d.length();
    return Vec2T<float>(-d.y / len, d.x / len);
}

bool Line::overlaps(Line& other) {
    const RectT<float> a = getBbox();
    const RectT<float> b = other.getBbox();
    // Boxes that only touch do not count, so two horizontal segments at the same y, both of height
    // 0, never overlap.
    return a.x < b.x + b.width && a.y < b.y + b.height && b.x < a.x + a.width &&
           b.y < a.y + a.height;
}

Line::SplitResult Line::split(float t) const {
    const Vec2T<float> middle = get(t);
    // mT1 and mT2 keep a piece's range in the parameter of the segment first cut: a piece covering
    // 0.5 to 1 cut at t = 0.5 gives 0.5 to 0.75 and 0.75 to 1.
    const float tm = mT1 + (mT2 - mT1) * t;
    auto first = std::make_unique<Line>(startPoint(), middle);
    auto second = std::make_unique<Line>(middle, lastPoint());
    first->mT1 = mT1;
    first->mT2 = tm;
    second->mT1 = tm;
    second->mT2 = mT2;
    return {std::move(first), std::move(second)};
}

std::unique_ptr<Line> Line::subline(float t1, float t2) const {
    SplitResult atStart = split(t1);
    // t1 = 1 leaves nothing after the first cut; the rest of the range maps onto it whole.
    const float rest = 1.0f - t1;
    // t2 is restated in the parameter of the second piece: for 0.25 to 0.75 it becomes 0.5 / 0.75
    // = 2/3, and 0.25 + 0.75 * 2/3 is 0.75 again.
    const float local = rest != 0.0f ? (t2 - t1) / rest : 0.0f;
    SplitResult atEnd = atStart.second->split(local);
    return std::move(atEnd.first);
}

void Line::transform(const AffineT<float>& m) {
    for (auto& p : mPoints) {
        // The copy is needed: p.x is overwritten before p.y is worked out from the old x.
        const Vec2T<float> v = p;
        p.x = m.a * v.x + m.b * v.y + m.tx;
        p.y = m.c * v.x + m.d * v.y + m.ty;
    }
    markDirty();
}

void Line::offset(const Vec2T<float>& v) {
    if (v.isZero()) return;
    for (auto& p : mPoints) p += v;
    markDirty();
}

void Line::rotate(const Vec2T<float>& centre, float degrees) {
    if (degrees == 0.0f) return;
    for (auto& p : mPoints) p.rotateAround(degrees, centre);
    markDirty();
}

void Line::scale(float s) {
    if (s == 1.0f) return;
    for (auto& p : mPoints) p *= s;
    markDirty();
}

// The values -1 and 2 lie outside 0 to 1, which is how Path::getYForX tells a miss. With x0 = 0,
// x1 = 10 and x = 2.5, s is 0.25 and the result 0.15625; with the ends swapped it is 0.84375.
float Line::smoothTForX(float x0, float x1, float x) {
    float s = 0.0f;
    if (x0 <= x1) {
        if (x < x0) return -1.0f;
        if (x > x1) return 2.0f;
        s = std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f);
        return s * s * (3.0f - 2.0f * s);
    }
    if (x < x1) return -1.0f;
    if (x > x0) return 2.0f;
    s = std::clamp((x - x1) / (x0 - x1), 0.0f, 1.0f);
    return 1.0f - s * s * (3.0f - 2.0f * s);
}

float Line::getTForX(float x, int) { return smoothTForX(startPoint().x, lastPoint().x, x); }

void Line::intersects(Line* other, std::vector<Vec2T<float>>& out) {
    if (!other) return;
    if (other->isBezier()) {
        static_cast<Bezier*>(other)->lineCurveIntersects(startPoint(), lastPoint(), out);
        return;
    }
    const Vec2T<float> p = startPoint();
    const Vec2T<float> r = lastPoint() - p;
    const Vec2T<float> q = other->startPoint();
    const Vec2T<float> s = other->lastPoint() - q;
    const float denominator = r.cross(s);
    if (denominator == 0.0f) return;  // parallel or collinear
    // Solves p + r u = q + s v; crossing with s removes v, and with r removes u. For (0,0)-(10,0)
    // and (4,-2)-(4,2), u is 16 / 40 = 0.4 and v 20 / 40 = 0.5, giving (4,0). Ends count as hits.
    const float u = (q - p).cross(s) / denominator;
    const float v = (q - p).cross(r) / denominator;
    if (u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f) out.push_back(p + r * u);
}

}  // namespace Tolvane::Core
