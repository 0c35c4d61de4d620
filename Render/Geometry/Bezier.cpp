/*
 * Builds, measures, cuts and intersects quadratic and cubic segments. The work rests on the
 * control points: cache() derives the derivative polygons, box and length from them, and the point
 * table is filled on demand by getLut. Cutting goes through hull, whose point order splitCurve
 * relies on, then sublineCurve, then reduce, which yields pieces simple enough to compare.
 * Intersection reduces both curves, pairs the overlapping pieces and hands them to BezierUtil.
 * Each piece carries mT1 and mT2, its stretch of the parent's parameter, so any code that cuts a
 * curve has to keep them in step.
 */
#include "Render/Geometry/Bezier.h"

#include <algorithm>
#include <cmath>

#include "Render/Geometry/BezierUtil.h"
#include "Render/Geometry/LinePair.h"

namespace Tolvane::Core {

namespace {

std::vector<Vec2T<float>> controlPoints(const std::vector<Vec2T<float>>& points) {
    std::vector<Vec2T<float>> result(
        points.begin(), points.begin() + static_cast<long>(std::min<size_t>(points.size(), 4)));
    // Held by value, because push_back may move the elements and leave a reference to back()
    // dangling.
    const Vec2T<float> pad = result.empty() ? Vec2T<float>() : result.back();
    while (result.size() < 3) result.push_back(pad);
    return result;
}

// The pointers are borrowed: the pieces must outlive every use of out.
void rawPointers(const std::vector<std::unique_ptr<Bezier>>& pieces, std::vector<Bezier*>& out) {
    out.clear();
    for (const auto& piece : pieces) out.push_back(piece.get());
}

float coordinate(const Vec2T<float>& p, int axis) { return axis == 0 ? p.x : p.y; }

bool holds(const std::vector<float>& values, float v) {
    return std::find(values.begin(), values.end(), v) != values.end();
}

// Inserts 0 in front and appends 1 unless the list already holds them.
void addEnds(std::vector<float>& values) {
    // The comparison is exact, so a root just short of 1 stays in the list and 1 is added after
    // it. A sorted list of values in [0, 1] stays sorted.
    if (!holds(values, 0.0f)) values.insert(values.begin(), 0.0f);
    if (!holds(values, 1.0f)) values.push_back(1.0f);
}

}  // namespace

Bezier::Bezier(float x1, float y1, float x2, float y2, float x3, float y3)
    : Bezier(std::vector<Vec2T<float>>{{x1, y1}, {x2, y2}, {x3, y3}}) {}

Bezier::Bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
    : Bezier(std::vector<Vec2T<float>>{{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}) {}

Bezier::Bezier(const Vec2T<float>& p0, const Vec2T<float>& p1, const Vec2T<float>& p2)
    : Bezier(std::vector<Vec2T<float>>{p0, p1, p2}) {}

Bezier::Bezier(const Vec2T<float>& p0, const Vec2T<float>& p1, const Vec2T<float>& p2,
               const Vec2T<float>& p3)
    : Bezier(std::vector<Vec2T<float>>{p0, p1, p2, p3}) {}

// The other constructors delegate here, so mPoints has three or four entries and mOrder is 2 or 3,
// which the indexing elsewhere depends on.
Bezier::Bezier(const std::vector<Vec2T<float>>& points) {
    mPoints = controlPoints(points);
    mOrder = static_cast<int>(mPoints.size()) - 1;
    updateCache();
}

void Bezier::rebuild() {
    markDirty();
    updateCache();
}

// The order matters: extrema reads the derivative polygons, the box needs the extrema, and the
// length integrates the first derivative.
void Bezier::cache() {
    // Derivative polygons: each level is k (q[i+1] - q[i]) of the level above, k counting down.
    mDerivatives.clear();
    std::vector<Vec2T<float>> source = mPoints;
    // For a cubic with x values 0, 1, 3, 6 the levels are 3, 6, 9, then 6, 6, then 0.
    for (float k = static_cast<float>(source.size() - 1); source.size() > 1; k -= 1.0f) {
        std::vector<Vec2T<float>> level;
        level.reserve(source.size() - 1);
        for (size_t i = 0; i + 1 < source.size(); ++i)
            level.push_back((source[i + 1] - source[i]) * k);
        mDerivatives.push_back(level);
        source = std::move(level);
    }

    std::array<std::vector<float>, 2> axes;
    extrema(axes, nullptr);
    float lo[2];
    float hi[2];
    for (int axis = 0; axis < 2; ++axis) {
        std::vector<float>& ts = axes[static_cast<size_t>(axis)];
        addEnds(ts);
        // The box is that of the curve and not of its control points. With y values 0, 2, 0 the
        // turning point at t = 0.5 has y = 1, so the height is 1. Extra parameters, such as
        // second-derivative roots, do no harm because they too give points on the curve.
        lo[axis] = hi[axis] = coordinate(get(ts.front()), axis);
        for (float t : ts) {
            const float v = coordinate(get(t), axis);
            lo[axis] = std::min(lo[axis], v);
            hi[axis] = std::max(hi[axis], v);
        }
    }
    mBbox = RectT<float>(lo[0], lo[1], hi[0] - lo[0], hi[1] - lo[1]);
    // The cast picks the static overload of derivative; the bare name would be ambiguous with the
    // member function.
    mLength = BezierUtil::length(
        static_cast<Vec2T<float> (*)(float, const Bezier*)>(&Bezier::derivative), this);
}

Vec2T<float> Bezier::compute(float t) const {
    // The ends return the control points themselves, free of rounding, so adjoining pieces meet
    // exactly. A t outside [0, 1] is not clamped but continues the polynomial, and reduce and
    // project can step slightly past 1.
    if (t == 0.0f) return mPoints[0];
    if (t == 1.0f) return mPoints[static_cast<size_t>(mOrder)];
    const float mt = 1.0f - t;
    if (mOrder == 2) {
        return mPoints[0] * (mt * mt) + mPoints[1] * (2.0f * mt * t) + mPoints[2] * (t * t);
    }
    if (mOrder == 3) {
        return mPoints[0] * (mt * mt * mt) + mPoints[1] * (3.0f * mt * mt * t) +
               mPoints[2] * (3.0f * mt * t * t) + mPoints[3] * (t * t * t);
    }
    return Vec2T<float>();
}

Vec2T<float> Bezier::derivative(float t) const {
    if (mDerivatives.empty()) return Vec2T<float>();
    // The first level has two points for a quadratic and three for a cubic, and is itself
    // evaluated as a Bezier curve one degree lower.
    const std::vector<Vec2T<float>>& d = mDerivatives[0];
    const float mt = 1.0f - t;
    if (d.size() == 2) return d[0] * mt + d[1] * t;
    if (d.size() == 3) return d[0] * (mt * mt) + d[1] * (2.0f * mt * t) + d[2] * (t * t);
    return Vec2T<float>();
}

Vec2T<float> Bezier::derivative(float t, const Bezier* curve) { return curve->derivative(t); }

void Bezier::extrema(std::array<std::vector<float>, 2>& perAxis,
                     std::vector<float>* combined) const {
    std::vector<float> values;
    std::vector<float> found;
    for (int axis = 0; axis < 2; ++axis) {
        std::vector<float>& result = perAxis[static_cast<size_t>(axis)];
        result.clear();
        // First derivative, and for a cubic the second: its roots bound the inflection region.
        const size_t levels = mOrder == 3 ? 2 : 1;
        for (size_t level = 0; level < levels && level < mDerivatives.size(); ++level) {
            values.clear();
            for (const auto& p : mDerivatives[level]) values.push_back(coordinate(p, axis));
            BezierUtil::droots(values, found);
            for (float r : found) {
                // The test also drops NaN roots, since every comparison with NaN is false. Equal
                // roots are kept, so callers must cope with duplicates.
                if (r >= 0.0f && r <= 1.0f) result.push_back(r);
            }
        }
    }
    if (combined) {
        combined->assign(perAxis[0].begin(), perAxis[0].end());
        combined->insert(combined->end(), perAxis[1].begin(), perAxis[1].end());
        std::sort(combined->begin(), combined->end());
    }
}

const std::vector<Vec2T<float>>& Bezier::getLut(int steps) {
    // The returned reference is to the shared table: a call with another step count or a geometric
    // change rewrites it. The point tests use the same count and so share one table.
    if (!mLut.empty() && mLutSteps == steps) return mLut;
    mLut.clear();
    mLutSteps = steps;
    if (steps < 0) return mLut;
    mLut.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        mLut.push_back(compute(static_cast<float>(i) / static_cast<float>(steps)));
    }
    return mLut;
}

std::unique_ptr<Line> Bezier::duplicate() const { return std::make_unique<Bezier>(mPoints); }

bool Bezier::on(const Vec2T<float>& p, float* t, float error) {
    const std::vector<Vec2T<float>>& lut = getLut(kPointTestSteps);
    const float count = static_cast<float>(lut.size());
    float sum = 0.0f;
    int hits = 0;
    for (size_t i = 0; i < lut.size(); ++i) {
        // The comparison is strict, so an error of 0 finds nothing, even for a point on the curve.
        // Without a hit t is left untouched.
        if (lut[i].distance(p) < error) {
            sum += static_cast<float>(i) / count;
            ++hits;
        }
    }
    if (hits == 0) return false;
    if (t) *t = sum / static_cast<float>(hits);
    return true;
}

Vec2T<float> Bezier::project(const Vec2T<float>& p, float* t, float* distance) {
    const std::vector<Vec2T<float>>& lut = getLut(kPointTestSteps);
    const float steps = static_cast<float>(kPointTestSteps);
    float nearest = 0.0f;
    int index = 0;
    BezierUtil::closest(lut, p, nearest, index);
    // At either end of the table there is no neighbour on one side, so the end point is returned
    // without a fine search.
    if (index == 0 || index == kPointTestSteps) {
        const float f = static_cast<float>(index) / steps;
        if (t) *t = f;
        if (distance) *distance = nearest;
        return compute(f);
    }
    // Fine search around the nearest table point in tenths of a table step.
    const float fineStep = 0.1f / steps;
    // The extra fine step keeps accumulated rounding in f from missing the upper neighbour. For
    // index 75 the search runs from 74/150 to 76/150 in steps of 1/1500.
    const float end = static_cast<float>(index + 1) / steps + fineStep;
    // Starting above the table distance lets the first samples be accepted even if rounding puts
    // them slightly farther away.
    float best = nearest + 1.0f;
    float chosen = static_cast<float>(index) / steps;
    for (float f = static_cast<float>(index - 1) / steps; f < end; f += fineStep) {
        const float d = compute(f).distance(p);
        if (d < best) {
            best = d;
            chosen = f;
        }
    }
    if (t) *t = chosen;
    if (distance) *distance = best;
    return compute(chosen);
}

Vec2T<float> Bezier::normal(float t) const {
    // The normal is the derivative turned a quarter turn and scaled to length 1. Where the
    // derivative is zero, as at t = 0 with the first two points equal, the division gives NaN, and
    // simple() then answers false.
    const Vec2T<float> d = derivative(t);
    const float len = d.length();
    return Vec2T<float>(-d.y / len, d.x / len);
}

bool Bezier::computeDirection() const {
    // The sign tells on which side of the chord from first to last point the first inner point
    // lies; a cubic's second inner point is not looked at.
    return BezierUtil::angle(mPoints[0], mPoints[static_cast<size_t>(mOrder)], mPoints[1]) > 0.0f;
}

void Bezier::inflections(std::vector<float>& out) const {
    out.clear();
    if (mOrder == 3) BezierUtil::inflection(mPoints, out);
}

void Bezier::hull(float t, std::vector<Vec2T<float>>& out) const {
    std::vector<Vec2T<float>> q = mPoints;
    out.insert(out.end(), q.begin(), q.end());
    const float mt = 1.0f - t;
    // Each round appends one shorter level. A cubic gives indices 0 to 3 for the control points, 4
    // to 6, 7 and 8, then 9 for the point on the curve; a quadratic gives 0 to 2, 3 and 4, then 5.
    while (q.size() > 1) {
        std::vector<Vec2T<float>> next;
        next.reserve(q.size() - 1);
        for (size_t i = 0; i + 1 < q.size(); ++i) {
            const Vec2T<float>& a = q[i];
            const Vec2T<float>& b = q[i + 1];
            // A coordinate equal at both ends stays exact.
            next.emplace_back(a.x == b.x ? a.x : mt * a.x + t * b.x,
                              a.y == b.y ? a.y : mt * a.y + t * b.y);
            out.push_back(next.back());
        }
        q = std::move(next);
    }
}

std::unique_ptr<Bezier> Bezier::splitCurve(float t, std::unique_ptr<Bezier>* second) const {
    // It must start empty: hull appends, and the fixed indices below count from the first control
    // point.
    std::vector<Vec2T<float>> h;
    hull(t, h);
    std::unique_ptr<Bezier> left;
    std::unique_ptr<Bezier> right;
    if (mOrder == 2) {
        // The left half takes the first point of each level, the right half the last point of each
        // level in reverse, and both share the curve point.
        left = std::make_unique<Bezier>(h[0], h[3], h[5]);
        right = std::make_unique<Bezier>(h[5], h[4], h[2]);
    } else {
        left = std::make_unique<Bezier>(h[0], h[4], h[7], h[9]);
        right = std::make_unique<Bezier>(h[9], h[8], h[6], h[3]);
    }
    // The cut is mapped to the parent's parameter: a piece covering 0.2 to 0.6 split at 0.5 gives
    // 0.2 to 0.4 and 0.4 to 0.6.
    const float tm = mT1 + (mT2 - mT1) * t;
    left->mT1 = mT1;
    left->mT2 = tm;
    right->mT1 = tm;
    right->mT2 = mT2;
    if (second) *second = std::move(right);
    return left;
}

Line::SplitResult Bezier::split(float t) const {
    std::unique_ptr<Bezier> right;
    std::unique_ptr<Bezier> left = splitCurve(t, &right);
    return {std::move(left), std::move(right)};
}

std::unique_ptr<Bezier> Bezier::sublineCurve(float t1, float t2) const {
    std::unique_ptr<Bezier> rest;
    splitCurve(t1, &rest);
    const float span = 1.0f - t1;
    // After the first cut t2 has to be measured on the remainder: for 0.25 to 0.5 the second cut
    // is at 0.25 / 0.75, a third of the way. With t1 = 1 nothing remains, and 0 avoids the
    // division.
    const float local = span != 0.0f ? (t2 - t1) / span : 0.0f;
    return rest->splitCurve(local, nullptr);
}

void Bezier::transform(const AffineT<float>& affine) {
    Line::transform(affine);
    updateCache();
    mLut.clear();
}

void Bezier::offset(const Vec2T<float>& v) {
    if (v.isZero()) return;
    mDerivatives.clear();
    // getLut checks only the step count, so a table kept across the change would still hold the
    // old points.
    mLut.clear();
    Line::offset(v);
    rebuild();
}

void Bezier::rotate(const Vec2T<float>& centre, float degrees) {
    if (degrees == 0.0f) return;
    mDerivatives.clear();
    mLut.clear();
    Line::rotate(centre, degrees);
    rebuild();
}

void Bezier::scale(float s) {
    if (s == 1.0f) return;
    mDerivatives.clear();
    mLut.clear();
    Line::scale(s);
    rebuild();
}

float Bezier::getTForX(float x, int steps) {
    const std::vector<Vec2T<float>>& lut = getLut(steps);
    const float count = static_cast<float>(lut.size());
    for (size_t i = 1; i < lut.size(); ++i) {
        const float a = lut[i - 1].x;
        const float b = lut[i].x;
        // Either direction of x is accepted. The first matching table segment wins, so on a curve
        // that doubles back in x later crossings are not reported.
        if (std::min(a, b) <= x && x <= std::max(a, b)) {
            const float s = smoothTForX(a, b, x);
            return (static_cast<float>(i) + s) / count;
        }
    }
    // No segment holds x, so it lies outside the table's whole x range. With x from 10 to 50, 60
    // returns 2 and 5 returns -1; an empty table returns -1 as well.
    for (const auto& p : lut) {
        if (x >= p.x) return 2.0f;
    }
    return -1.0f;
}

bool Bezier::simple() const {
    if (mOrder == 3) {
        const float a1 = BezierUtil::angle(mPoints[0], mPoints[3], mPoints[1]);
        const float a2 = BezierUtil::angle(mPoints[0], mPoints[3], mPoints[2]);
        // Strict signs let an inner point lying on the chord pass.
        if ((a1 > 0.0f && a2 < 0.0f) || (a1 < 0.0f && a2 > 0.0f)) return false;
    }
    const Vec2T<float> n1 = normal(0.0f);
    const Vec2T<float> n2 = normal(1.0f);
    // Rounding can push the cosine of parallel unit normals just past 1, where acos has no value.
    const float cosine = std::clamp(n1.x * n2.x + n1.y * n2.y, -1.0f, 1.0f);
    // Normals (0, 1) and (1, 0) have cosine 0 and an angle of about 1.571, above the limit, so the
    // curve is not simple. A NaN normal passes through the clamp and fails this comparison.
    return std::fabs(std::acos(cosine)) < kSimpleAngle;
}

void Bezier::reduce(std::vector<std::unique_ptr<Bezier>>& out) const {
    out.clear();
    std::array<std::vector<float>, 2> axes;
    std::vector<float> cuts;
    extrema(axes, &cuts);
    addEnds(cuts);

    // First pass: cut at every extremum. An extremum found on both axes (or twice on one) would
    // make an empty piece, which has no normals and would end the reduction at once: skip it.
    std::vector<std::unique_ptr<Bezier>> pass1;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (cuts[i] == cuts[i + 1]) continue;
        auto piece = sublineCurve(cuts[i], cuts[i + 1]);
        // These replace what splitCurve worked out from this curve's own mT1 and mT2: the result
        // of reduce is measured from 0 to 1 along this curve, even if it is itself a piece.
        piece->mT1 = cuts[i];
        piece->mT2 = cuts[i + 1];
        pass1.push_back(std::move(piece));
    }

    // Second pass: grow each simple piece in steps of kReduceStep until it stops being simple.
    for (const auto& p : pass1) {
        const float range = p->mT2 - p->mT1;
        float t1 = 0.0f;
        float t2 = 0.0f;
        do {
            // If the piece is simple up to 0.40 but not at 0.41, 0 to 0.40 is stored and the next
            // search starts from 0.40. When the scan runs out without a failure, t1 stays put and
            // the rest is stored after the loop. The limit lies one step above 1 so that rounding
            // cannot leave the end untested.
            for (t2 = t1 + kReduceStep; t2 <= 1.0f + kReduceStep; t2 += kReduceStep) {
                if (p->sublineCurve(t1, t2)->simple()) continue;
                t2 -= kReduceStep;
                // The return leaves the whole function, so later pieces of the first pass are not
                // reduced either.
                if (std::fabs(t1 - t2) < kReduceStep) return;  // no simple step: give up
                auto piece = p->sublineCurve(t1, t2);
                // t1 and t2 count along p and are mapped to the full curve: with p covering 0.5 to
                // 1, a t2 of 0.4 becomes 0.7.
                piece->mT1 = p->mT1 + t1 * range;
                piece->mT2 = p->mT1 + t2 * range;
                out.push_back(std::move(piece));
                t1 = t2;
                break;
            }
        } while (t2 < 1.0f);
        if (t1 < 1.0f) {
            auto piece = p->sublineCurve(t1, 1.0f);
            piece->mT1 = p->mT1 + t1 * range;
            piece->mT2 = p->mT2;
            out.push_back(std::move(piece));
        }
    }
}

std::unique_ptr<Bezier> Bezier::raise() const {
    if (mOrder != 2) return nullptr;
    const size_t k = mPoints.size();
    const float kf = static_cast<float>(k);
    std::vector<Vec2T<float>> raised{mPoints[0]};
    for (size_t i = 1; i < k; ++i) {
        const float fi = static_cast<float>(i);
        // With three points of x 0, 3, 6 the result has x 0, 2, 4, 6: the ends stay and each inner
        // point is a weighted mean of two neighbours.
        raised.push_back(mPoints[i] * ((kf - fi) / kf) + mPoints[i - 1] * (fi / kf));
    }
    raised.push_back(mPoints[k - 1]);
    return std::make_unique<Bezier>(raised);
}

void Bezier::getABC(int n, const Vec2T<float>& S, const Vec2T<float>& B, const Vec2T<float>& E,
                    Vec2T<float>& A, Vec2T<float>& Bout, Vec2T<float>& C, float t) {
    const float u = BezierUtil::projection_ratio(t, n);
    // C is the point on the line from S to E that belongs to t; A lies on the line from C through
    // B, beyond B.
    C = S * u + E * (1.0f - u);
    const float s = BezierUtil::abcratio(t, n);
    A = B + (B - C) / s;
    Bout = B;
}

std::unique_ptr<Bezier> Bezier::quadraticFromPoints(const Vec2T<float>& p1, const Vec2T<float>& p2,
                                                    const Vec2T<float>& p3, float t) {
    // At t = 0 the curve starts at p2, so p1 is dropped and p2 stands twice; t = 1 drops p3 in the
    // same way.
    if (t == 0.0f) return std::make_unique<Bezier>(p2, p2, p3);
    if (t == 1.0f) return std::make_unique<Bezier>(p1, p2, p2);
    Vec2T<float> A;
    Vec2T<float> B;
    Vec2T<float> C;
    getABC(2, p1, p2, p3, A, B, C, t);
    // For (0, 0), (2, 1), (4, 0) and t = 0.5 the control point is (2, 2), which puts the curve's
    // middle at height 1.
    return std::make_unique<Bezier>(p1, A, p3);
}

std::unique_ptr<Bezier> Bezier::cubicFromPoints(const Vec2T<float>& S, const Vec2T<float>& B,
                                                const Vec2T<float>& E, float t) {
    Vec2T<float> A;
    Vec2T<float> Bout;
    Vec2T<float> C;
    getABC(3, S, B, E, A, Bout, C, t);
    const float d1 = B.distance(C);
    // The lengths are chosen so that B divides the line from e1 to e2 in the ratio t to 1 - t:
    // with t = 0.25 and d1 = 3, d2 is 9.
    const float d2 = d1 * (1.0f - t) / t;
    const Vec2T<float> chord = E - S;
    // S and E must differ, since the tangent at B is taken parallel to the chord between them.
    const Vec2T<float> l = chord / chord.length();
    const Vec2T<float> e1 = B - l * d1;
    const Vec2T<float> e2 = B + l * d2;
    // From here the de Casteljau steps run backwards: each line solves one interpolation at t for
    // its unknown end, first g1 and g2 from A, then the inner control points from S and E.
    const Vec2T<float> g1 = A + (e1 - A) / (1.0f - t);
    const Vec2T<float> g2 = A + (e2 - A) / t;
    const Vec2T<float> c1 = S + (g1 - S) / t;
    const Vec2T<float> c2 = E + (g2 - E) / (1.0f - t);
    return std::make_unique<Bezier>(S, c1, c2, E);
}

void Bezier::lineCurveIntersects(const Vec2T<float>& p1, const Vec2T<float>& p2,
                                 std::vector<Vec2T<float>>& out) {
    std::vector<float> ts;
    BezierUtil::roots(mPoints, p1, p2, ts);
    const float minX = std::min(p1.x, p2.x);
    const float maxX = std::max(p1.x, p2.x);
    const float minY = std::min(p1.y, p2.y);
    const float maxY = std::max(p1.y, p2.y);
    const float lineLength = p1.distance(p2);
    for (float t : ts) {
        const Vec2T<float> q = get(t);
        // The roots are for the endless line, so points beyond the segment are dropped by its
        // bounding range.
        if (BezierUtil::between(q.x, minX, maxX) && BezierUtil::between(q.y, minY, maxY)) {
            // The second value is a share of the segment's length: a crossing at (4, 0) on the
            // segment from (0, 0) to (10, 0) gives 0.4. The two end points must differ.
            out.emplace_back(t, q.distance(p1) / lineLength);
        }
    }
}

void Bezier::intersects(Line* other, std::vector<Vec2T<float>>& out) {
    if (!other) {
        selfIntersects(out);
        return;
    }
    if (!other->isBezier()) {
        lineCurveIntersects(other->point(0), other->point(1), out);
        return;
    }
    std::vector<std::unique_ptr<Bezier>> mine;
    std::vector<std::unique_ptr<Bezier>> theirs;
    reduce(mine);
    // The cast relies on isBezier() having answered true above.
    static_cast<Bezier*>(other)->reduce(theirs);
    std::vector<Bezier*> left;
    std::vector<Bezier*> right;
    rawPointers(mine, left);
    rawPointers(theirs, right);
    curveIntersects(left, right, out);
}

void Bezier::curveIntersects(const std::vector<Bezier*>& left, const std::vector<Bezier*>& right,
                             std::vector<Vec2T<float>>& out) {
    std::vector<LinePair> pairs;
    for (Bezier* l : left) {
        for (Bezier* r : right) {
            // The overlap test weeds out pairs before the costlier iteration; null entries are
            // skipped.
            if (l && r && l->overlaps(*r)) pairs.push_back(LinePair{l, r});
        }
    }
    for (const LinePair& pair : pairs) BezierUtil::pair_iteration(*pair.left, *pair.right, out);
}

void Bezier::selfIntersects(std::vector<Vec2T<float>>& out) const {
    std::vector<std::unique_ptr<Bezier>> pieces;
    reduce(pieces);
    // With fewer than three pieces there are no two that are not neighbours.
    if (pieces.size() < 3) return;
    std::vector<Bezier*> all;
    rawPointers(pieces, all);
    // Neighbouring pieces share an end point and are never compared.
    for (size_t i = 0; i + 2 < all.size(); ++i) {
        const std::vector<Bezier*> left{all[i]};
        // Of four pieces, 0 is compared with 2 and 3, and 1 with 3, so each pair is tried once.
        const std::vector<Bezier*> right(all.begin() + static_cast<long>(i) + 2, all.end());
        curveIntersects(left, right, out);
    }
}

}  // namespace Tolvane::Core
