/*
 * Turns a run of points into a Path of cubic curves. fit drops repeated points into mPoints, then
 * fitCubic works on index ranges of that list, either accepting one cubic for a range or splitting
 * it and recursing. Accepted curves go to mOutput as a start point followed by three points per
 * cubic, which fit finally replays into the path. The left half of a split is fitted before the
 * right, because mOutput relies on curves arriving in order along the line. Both lists are members
 * that fit resets, so one fitter can serve several fits, one after another.
 */
#include "Render/Geometry/PathCurveFitter.h"

#include <algorithm>
#include <cmath>

#include "Render/Geometry/Path.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Used as an absolute tolerance for coordinates, determinants and denominators, and as a factor of
// the chord length for the shortest usable handle.
constexpr float kEpsilon = 1e-6f;

// Compares each axis separately. From coordinates of 16 upwards neighbouring floats are more than
// 1e-6 apart, so there only identical values match.
bool samePoint(const Vec2T<float>& a, const Vec2T<float>& b) {
    return std::fabs(a.x - b.x) <= kEpsilon && std::fabs(a.y - b.y) <= kEpsilon;
}

// Unit tangent; a zero tangent stands for (1, 0).
Vec2T<float> unitTangent(const Vec2T<float>& t) {
    const float len = t.length();
    return len > 0.0f ? t / len : Vec2T<float>(1.0f, 0.0f);
}

}  // namespace

std::unique_ptr<Path> PathCurveFitter::fit(const std::vector<Vec2T<float>>& points, bool closed) {
    auto path = std::make_unique<Path>();
    mPoints.clear();
    mOutput.clear();
    for (const auto& p : points) {
        // Compares with the last point kept, not the last one read, so a slow drift of tiny steps
        // still yields a new point once it adds up.
        if (mPoints.empty() || !samePoint(mPoints.back(), p)) mPoints.push_back(p);
    }
    if (closed && mPoints.size() > 1 && samePoint(mPoints.back(), mPoints.front()))
        mPoints.pop_back();
    if (closed && !mPoints.empty()) {
        // Fit across the seam: the last point goes in front, the first is repeated at the end.
        const Vec2T<float> first = mPoints.front();
        // A closed run A, B, C becomes C, A, B, C, A, so the curve also has neighbours on both
        // sides of A.
        mPoints.insert(mPoints.begin(), mPoints.back());
        mPoints.push_back(first);
    }
    mOutput.push_back(mPoints.front());
    const size_t n = mPoints.size();
    // Both end tangents point into the run: forwards from the first point, backwards from the
    // last.
    if (n >= 2) fitCubic(0, n - 1, mPoints[1] - mPoints[0], mPoints[n - 2] - mPoints[n - 1]);

    if (mOutput.size() >= 4) {
        path->moveTo(mOutput.front());
        // Two cubics give 7 entries, read at i = 1 and i = 4; entry 0 is the start point.
        for (size_t i = 1; i + 2 < mOutput.size(); i += 3) {
            path->bezierTo(mOutput[i], mOutput[i + 1], mOutput[i + 2]);
        }
        if (closed && path->segmentCount() > 2) {
            Path trimmed;
            trimmed.moveTo(mOutput.front());
            for (size_t i = 0; i + 1 < path->segmentCount(); ++i) {
                const auto& points3 = path->segments()[i]->getPoints();
                trimmed.bezierTo(points3[1], points3[2], points3[3]);
            }
            *path = trimmed;
        }
    }
    if (closed) path->closePath();
    if (!points.empty()) {
        // Subtracted as doubles because the result can be negative: 10 points fitted by one cubic
        // give (10 - 4) / 10 = 0.6, but 2 points give (2 - 4) / 2 = -1.
        const float ratio = static_cast<float>(static_cast<double>(points.size()) -
                                               static_cast<double>(mOutput.size())) /
                            static_cast<float>(points.size());
        ZELogInfo("smoothLineStrip reduced the points by %f", ratio);
    }
    return path;
}

// Leaves out curve[0], which is already the last entry of mOutput.
void PathCurveFitter::addCurve(const Cubic& curve) {
    mOutput.push_back(curve[1]);
    mOutput.push_back(curve[2]);
    mOutput.push_back(curve[3]);
}

// Needs last > first. Each split leaves both halves at least one interval long, so the recursion
// ends at ranges of two points.
void PathCurveFitter::fitCubic(size_t first, size_t last, Vec2T<float> t1, Vec2T<float> t2) {
    t1 = unitTangent(t1);
    t2 = unitTangent(t2);
    if (last - first == 1) {
        const Vec2T<float>& p0 = mPoints[first];
        const Vec2T<float>& p3 = mPoints[last];
        // Two points leave nothing to fit, so the handles take a third of the distance: 3 for
        // points 9 apart.
        const float third = p0.distance(p3) / 3.0f;
        addCurve({p0, p0 + t1 * third, p3 + t2 * third, p3});
        return;
    }
    std::vector<float> u;
    chordLengthParameterize(first, last, u);
    // The error above which refining is not tried. An error of 4 allows refinement below 16; for
    // errors up to 1 the limit is the error itself, so a first fit that misses is split at once.
    float limit = std::max(mError, mError * mError);
    bool increasing = true;
    size_t split = (first + last) / 2;
    for (int attempt = 0; attempt < kMaxFitAttempts; ++attempt) {
        const Cubic curve = generateBezier(first, last, u, t1, t2);
        size_t index = split;
        const float maxError = findMaxError(first, last, curve, u, index);
        // A close fit is still refused when the last parameter step put the points out of order
        // along the curve.
        if (maxError < mError && increasing) {
            addCurve(curve);
            return;
        }
        split = index;
        if (maxError >= limit) break;
        increasing = reparameterize(first, last, u, curve);
        // Every further attempt has to beat the error of this one, otherwise the range is split.
        limit = maxError;
    }
    split = std::clamp(split, first + 1, last - 1);
    // The tangent at the split runs from the next point to the previous one. The left half takes
    // it as is and the right half negated, so both curves share one direction where they meet.
    const Vec2T<float> centre = mPoints[split - 1] - mPoints[split + 1];
    fitCubic(first, split, t1, centre);
    fitCubic(split, last, -centre, t2);
}

// Spaces the parameters by travelled distance: points at 0, 3 and 10 on a line get 0, 0.3 and 1. A
// run of zero length gets all zeros instead of a division by zero.
void PathCurveFitter::chordLengthParameterize(size_t first, size_t last,
                                              std::vector<float>& u) const {
    const size_t count = last - first + 1;
    u.assign(count, 0.0f);
    for (size_t i = 1; i < count; ++i) {
        u[i] = u[i - 1] + mPoints[first + i].distance(mPoints[first + i - 1]);
    }
    const float total = u.back();
    for (size_t i = 1; i < count; ++i) u[i] = total > 0.0f ? u[i] / total : 0.0f;
}

// The end points and tangent directions are fixed, so only the two handle lengths are unknown. The
// sums build the 2x2 normal equations for them, solved by Cramer's rule.
PathCurveFitter::Cubic PathCurveFitter::generateBezier(size_t first, size_t last,
                                                       const std::vector<float>& u,
                                                       const Vec2T<float>& t1,
                                                       const Vec2T<float>& t2) const {
    const Vec2T<float>& p0 = mPoints[first];
    const Vec2T<float>& p3 = mPoints[last];
    float c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (size_t i = 0; i < u.size(); ++i) {
        const float t = u[i];
        const float mt = 1.0f - t;
        const float b0 = mt * mt * mt;
        const float b1 = 3.0f * t * mt * mt;
        const float b2 = 3.0f * t * t * mt;
        const float b3 = t * t * t;
        const Vec2T<float> a1 = t1 * b1;
        const Vec2T<float> a2 = t2 * b2;
        c00 += a1.dot(a1);
        c01 += a1.dot(a2);
        c11 += a2.dot(a2);
        // What remains of the point once both handles are collapsed onto their end points; the
        // handles have to make up this rest.
        const Vec2T<float> tmp = mPoints[first + i] - (p0 * (b0 + b1) + p3 * (b2 + b3));
        x0 += a1.dot(tmp);
        x1 += a2.dot(tmp);
    }
    const float c10 = c01;
    const float det = c00 * c11 - c10 * c01;
    float alpha1 = 0.0f;
    float alpha2 = 0.0f;
    // One interior point with parallel tangents gives no unique solution. With t = 0.5 and
    // tangents (1, 0) and (-1, 0), c00 and c11 are 0.140625 and c01 is -0.140625, so det, r0 and
    // r1 are all 0 and the lengths stay 0 for the fallback below.
    if (std::fabs(det) > kEpsilon) {
        alpha1 = (x0 * c11 - x1 * c01) / det;
        alpha2 = (c00 * x1 - c10 * x0) / det;
    } else {
        const float r0 = c00 + c01;
        const float r1 = c10 + c11;
        if (std::fabs(r0) > kEpsilon) {
            alpha1 = alpha2 = x0 / r0;
        } else if (std::fabs(r1) > kEpsilon) {
            alpha1 = alpha2 = x1 / r1;
        }
    }
    const float chordLength = p3.distance(p0);
    const float minLength = kEpsilon * chordLength;
    Vec2T<float> h1 = t1 * alpha1;
    Vec2T<float> h2 = t2 * alpha2;
    const Vec2T<float> chord = p3 - p0;
    // h2 points back from p3, so its projection normally counts negative: on a chord of 10,
    // projections of 6 and -5 give 60 + 50 = 110, above 100, and the handles overlap.
    if (alpha1 < minLength || alpha2 < minLength ||
        chord.dot(h1) - chord.dot(h2) > chordLength * chordLength) {
        // Handles too short or crossing: fall back to a third of the chord (Wu and Barsky).
        h1 = t1 * (chordLength / 3.0f);
        h2 = t2 * (chordLength / 3.0f);
    }
    return {p0, p0 + h1, p3 + h2, p3};
}

float PathCurveFitter::findMaxError(size_t first, size_t last, const Cubic& curve,
                                    const std::vector<float>& u, size_t& index) const {
    float maxDist = 0.0f;
    for (size_t i = first + 1; i < last; ++i) {
        const Vec2T<float> p = evaluate(3, curve.data(), u[i - first]);
        const float dist = (p - mPoints[i]).lengthSquare();
        // With >= the later of equal points wins, and index is set even when every distance is 0.
        if (dist >= maxDist) {
            maxDist = dist;
            index = i;
        }
    }
    return maxDist;
}

bool PathCurveFitter::reparameterize(size_t first, size_t last, std::vector<float>& u,
                                     const Cubic& curve) const {
    // The end parameters stay at 0 and 1, since the curve meets its end points exactly. Interior
    // ones are not clamped.
    for (size_t i = first; i <= last; ++i) u[i - first] = findRoot(curve, mPoints[i], u[i - first]);
    for (size_t i = 1; i < u.size(); ++i) {
        if (u[i] <= u[i - 1]) return false;
    }
    return true;
}

// De Casteljau's scheme: neighbouring points are blended until one is left. The degree may be at
// most 3, the size of tmp.
Vec2T<float> PathCurveFitter::evaluate(int degree, const Vec2T<float>* points, float t) {
    Vec2T<float> tmp[4];
    for (int i = 0; i <= degree; ++i) tmp[i] = points[i];
    for (int level = 1; level <= degree; ++level) {
        for (int i = 0; i <= degree - level; ++i) tmp[i] = tmp[i] * (1.0f - t) + tmp[i + 1] * t;
    }
    return tmp[0];
}

// Moves u towards the curve point nearest to the given point, where the offset is perpendicular to
// the tangent. On a straight cubic 0, 3, 6, 9 with the point at 4.5, u = 0.4 gives 0.4 + 0.9 * 9 /
// 81 = 0.5.
float PathCurveFitter::findRoot(const Cubic& curve, const Vec2T<float>& point, float u) {
    Vec2T<float> d1[3];
    Vec2T<float> d2[2];
    for (int i = 0; i < 3; ++i) d1[i] = (curve[i + 1] - curve[i]) * 3.0f;
    for (int i = 0; i < 2; ++i) d2[i] = (d1[i + 1] - d1[i]) * 2.0f;
    const Vec2T<float> q = evaluate(3, curve.data(), u);
    const Vec2T<float> q1 = evaluate(2, d1, u);
    const Vec2T<float> q2 = evaluate(1, d2, u);
    const Vec2T<float> diff = q - point;
    const float denominator = q1.dot(q1) + diff.dot(q2);
    // A flat denominator would throw u far away, so the old value is kept.
    if (std::fabs(denominator) <= kEpsilon) return u;
    return u - diff.dot(q1) / denominator;
}

}  // namespace Tolvane::Core
