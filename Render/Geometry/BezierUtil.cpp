/*
 * Measures Bezier curves, solves them for roots and searches for their crossings. roots and
 * inflection first call align, which lays the reference line on the x axis and so shortens the
 * equations left to solve. Both keep only parameters in [0, 1], a test that also drops the NaN of
 * a negative square root, while droots returns its values unfiltered. These three clear their
 * output first; pair_iteration appends, and pairIterate compares each new result with those
 * already there.
 */
#include "Render/Geometry/BezierUtil.h"

#include <algorithm>
#include <cmath>

#include "Render/Geometry/Bezier.h"
#include "Render/Geometry/Line.h"

namespace Tolvane::Core {

const std::array<float, 24> BezierUtil::kLegendreNodes = {
    -0.0640568929f, 0.0640568929f, -0.1911188675f, 0.1911188675f, -0.3150426797f, 0.3150426797f,
    -0.4337935076f, 0.4337935076f, -0.5454214714f, 0.5454214714f, -0.6480936519f, 0.6480936519f,
    -0.7401241916f, 0.7401241916f, -0.8200019860f, 0.8200019860f, -0.8864155270f, 0.8864155270f,
    -0.9382745520f, 0.9382745520f, -0.9747285560f, 0.9747285560f, -0.9951872200f, 0.9951872200f};

const std::array<float, 24> BezierUtil::kLegendreWeights = {
    0.1279381953f, 0.1279381953f, 0.1258374563f, 0.1258374563f, 0.1216704729f, 0.1216704729f,
    0.1155056681f, 0.1155056681f, 0.1074442701f, 0.1074442701f, 0.0976186521f, 0.0976186521f,
    0.0861901615f, 0.0861901615f, 0.0733464814f, 0.0733464814f, 0.0592985849f, 0.0592985849f,
    0.0442774388f, 0.0442774388f, 0.0285313886f, 0.0285313886f, 0.0123412298f, 0.0123412298f};

namespace {
constexpr float kTau = 6.2831855f;
constexpr float kTwoTau = 12.566371f;
constexpr float kTolerance = 1e-6f;
// Start of the nearest-point search: 2^63.
constexpr float kFarAway = 9.223372e18f;

// std::pow gives NaN for a negative base with this exponent, so the sign is put back afterwards:
// -8 gives -2.
float cubeRoot(float v) {
    const float r = std::pow(std::fabs(v), 1.0f / 3.0f);
    return v < 0.0f ? -r : r;
}

bool inUnitRange(float t) { return t >= 0.0f && t <= 1.0f; }  // NaN fails

float boxSpan(Line& piece) {
    const RectT<float> box = piece.getBbox();
    return box.width + box.height;
}

// Overlap with non-strict inequalities: boxes that only touch still count.
bool boxesTouch(Line& a, Line& b) {
    const RectT<float> l = a.getBbox();
    const RectT<float> r = b.getBbox();
    return l.x <= r.x + r.width && l.y <= r.y + r.height && r.x <= l.x + l.width &&
           r.y <= l.y + l.height;
}

float convergedParameter(const Line& piece) {
    const float m = (piece.getT1() + piece.getT2()) * 100000.0f * 0.5f;
    return m >= 1.0f ? m / 100000.0f : 0.0f;
}
}  // namespace

float BezierUtil::arcfn(float t, DerivativeFunc derivative, const Bezier* curve) {
    const Vec2T<float> d = derivative(t, curve);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

bool BezierUtil::approximately(float a, float b, float precision) {
    return std::fabs(a - b) <= precision;
}

bool BezierUtil::between(float v, float lo, float hi) {
    return (lo <= v && v <= hi) || approximately(v, lo, kTolerance) ||
           approximately(v, hi, kTolerance);
}

float BezierUtil::length(DerivativeFunc derivative, const Bezier* curve) {
    constexpr float z = 0.5f;
    float sum = 0.0f;
    for (size_t i = 0; i < kLegendreNodes.size(); ++i) {
        const float t = z * kLegendreNodes[i] + z;
        sum += kLegendreWeights[i] * arcfn(t, derivative, curve);
    }
    return z * sum;
}

// Cross and dot carry sine and cosine at the same scale, so no normalising is needed. With o = (0,
// 0), p = (1, 0) and q = (0, 1) they are 1 and 0, giving +pi/2.
float BezierUtil::angle(const Vec2T<float>& o, const Vec2T<float>& p, const Vec2T<float>& q) {
    const float dx1 = p.x - o.x;
    const float dy1 = p.y - o.y;
    const float dx2 = q.x - o.x;
    const float dy2 = q.y - o.y;
    const float cross = dx1 * dy2 - dy1 * dx2;
    const float dot = dx1 * dx2 + dy1 * dy2;
    return std::atan2(cross, dot);
}

void BezierUtil::closest(const std::vector<Vec2T<float>>& table, const Vec2T<float>& point,
                         float& distance, int& index) {
    float best = kFarAway;
    int bestIndex = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const float d = table[i].distance(point);
        if (d < best) {
            best = d;
            bestIndex = static_cast<int>(i);
        }
    }
    distance = best;
    index = bestIndex;
}

// For t = 0.5 and n = 3, bottom is 0.125 + 0.125 = 0.25 and the result is |(0.25 - 1) / 0.25| = 3.
float BezierUtil::abcratio(float t, int n) {
    if (t == 0.0f || t == 1.0f) return t;
    const float bottom =
        std::pow(t, static_cast<float>(n)) + std::pow(1.0f - t, static_cast<float>(n));
    return std::fabs((bottom - 1.0f) / bottom);
}

float BezierUtil::abcratio(int n) { return abcratio(0.5f, n); }

float BezierUtil::projection_ratio(float t, int n) {
    if (t == 0.0f || t == 1.0f) return t;
    const float top = std::pow(1.0f - t, static_cast<float>(n));
    const float bottom = std::pow(t, static_cast<float>(n)) + top;
    return top / bottom;
}

float BezierUtil::projection_ratio(int n) { return projection_ratio(0.5f, n); }

bool BezierUtil::lli8(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, Vec2T<float>& out) {
    // Zero for parallel lines, and the divisor of both coordinates. Lines (0, 0)-(2, 2) and (0,
    // 2)-(2, 0) give d = nx = ny = -8, so they meet at (1, 1).
    const float d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (d == 0.0f) return false;
    const float nx = (x1 * y2 - y1 * x2) * (x3 - x4) - (x1 - x2) * (x3 * y4 - y3 * x4);
    const float ny = (x1 * y2 - y1 * x2) * (y3 - y4) - (y1 - y2) * (x3 * y4 - y3 * x4);
    out = Vec2T<float>(nx / d, ny / d);
    return true;
}

bool BezierUtil::lli4(const Vec2T<float>& p1, const Vec2T<float>& p2, const Vec2T<float>& p3,
                      const Vec2T<float>& p4, Vec2T<float>& out) {
    const Vec2T<float> r = p2 - p1;
    const Vec2T<float> s = p4 - p3;
    const float denominator = r.cross(s);
    if (denominator == 0.0f) return false;
    const Vec2T<float> qp = p3 - p1;
    const float u = qp.cross(s) / denominator;  // along p1-p2
    const float v = qp.cross(r) / denominator;  // along p3-p4
    if (!inUnitRange(u) || !inUnitRange(v)) return false;
    out = p1 + r * u;
    return true;
}

std::unique_ptr<Bezier> BezierUtil::makeline(const Vec2T<float>& p1, const Vec2T<float>& p2) {
    // Control points at one and two thirds make the curve move evenly, so parameter t lies at p1 +
    // d * t.
    const Vec2T<float> d = p2 - p1;
    return std::make_unique<Bezier>(p1, p1 + d / 3.0f, p1 + d * 2.0f / 3.0f, p2);
}

// Each y becomes the signed distance from the line. Equal p1 and p2 give angle 0, so the points
// are only shifted. p1 is read on every pass and must not refer to an element of out.
void BezierUtil::align(const std::vector<Vec2T<float>>& points, const Vec2T<float>& p1,
                       const Vec2T<float>& p2, std::vector<Vec2T<float>>& out) {
    const float a = std::atan2(p2.y - p1.y, p2.x - p1.x);
    const float c = std::cos(a);
    const float s = std::sin(a);
    out.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const float dx = points[i].x - p1.x;
        const float dy = points[i].y - p1.y;
        out[i] = Vec2T<float>(dx * c + dy * s, dy * c - dx * s);
    }
}

void BezierUtil::roots(const std::vector<Vec2T<float>>& points, const Vec2T<float>& p1,
                       const Vec2T<float>& p2, std::vector<float>& out) {
    out.clear();
    std::vector<Vec2T<float>> aligned;
    align(points, p1, p2, aligned);
    auto keep = [&out](float r) {
        if (inUnitRange(r)) out.push_back(r);
    };

    // Here y(t) = d*t^2 + 2(b - a)*t + a. Heights 1, -1, 1 give d = 4 and s = 0, so a curve that
    // just touches the line lists 0.5 twice.
    if (aligned.size() == 3) {
        const float a = aligned[0].y;
        const float b = aligned[1].y;
        const float c = aligned[2].y;
        const float d = a - 2.0f * b + c;
        if (d != 0.0f) {
            const float s = std::sqrt(b * b - a * c);
            keep(-(b - a - s) / d);
            keep(-(b - a + s) / d);
        } else if (b != c) {
            // With d = 0 the height is linear in t: heights 1, 0, -1 give 1 / 2 = 0.5. A constant
            // height reports nothing.
            keep((2.0f * b - c) / (2.0f * (b - c)));
        }
        return;
    }
    if (aligned.size() != 4) return;

    // Cardano's method on the depressed cubic.
    const float pa = aligned[0].y;
    const float pb = aligned[1].y;
    const float pc = aligned[2].y;
    const float pd = aligned[3].y;
    // Dividing by the leading factor gives t^3 + a*t^2 + b*t + c. Replacing t by x - a/3 leaves
    // x^3 + p*x + q, which is why every result below subtracts a3.
    const float d = -pa + 3.0f * pb - 3.0f * pc + pd;
    const float a = (3.0f * pa - 6.0f * pb + 3.0f * pc) / d;
    const float b = (-3.0f * pa + 3.0f * pb) / d;
    const float c = pa / d;
    const float p = (3.0f * b - a * a) / 3.0f;
    const float q = (2.0f * a * a * a - 9.0f * a * b + 27.0f * c) / 27.0f;
    const float q2 = q / 2.0f;
    const float p3 = p / 3.0f;
    const float disc = p3 * p3 * p3 + q2 * q2;
    const float a3 = a / 3.0f;

    // Three real roots. Heights 0, 1, -1, 0 give a = -1.5, b = 0.5, p = -0.25 and q = 0, so phi is
    // pi/2 and the roots are 1, 0 and 0.5 up to rounding, not in ascending order.
    if (disc < 0.0f) {
        const float mp3 = -p / 3.0f;
        const float r = std::sqrt(mp3 * mp3 * mp3);
        // Rounding can push the quotient just past 1 or -1, where acos would return NaN.
        const float u = std::clamp(-q / (2.0f * r), -1.0f, 1.0f);
        const float phi = std::acos(u);
        const float m = 2.0f * cubeRoot(r);
        keep(m * std::cos(phi / 3.0f) - a3);
        keep(m * std::cos((phi + kTau) / 3.0f) - a3);
        keep(m * std::cos((phi + kTwoTau) / 3.0f) - a3);
    } else if (disc == 0.0f) {
        const float u1 = q2 < 0.0f ? cubeRoot(-q2) : -cubeRoot(q2);
        keep(2.0f * u1 - a3);
        keep(-u1 - a3);
    } else {
        const float sd = std::sqrt(disc);
        keep(cubeRoot(sd - q2) - cubeRoot(q2 + sd) - a3);
    }
}

void BezierUtil::droots(const std::vector<float>& values, std::vector<float>& out) {
    out.clear();
    if (values.size() == 3) {
        const float a = values[0];
        const float b = values[1];
        const float c = values[2];
        const float d = a - 2.0f * b + c;
        if (d != 0.0f) {
            const float s = std::sqrt(b * b - a * c);  // NaN roots are dropped by range tests
            out.push_back(-(b - a - s) / d);
            out.push_back(-(b - a + s) / d);
        } else if (b != c) {
            out.push_back((2.0f * b - c) / (2.0f * (b - c)));
        }
    } else if (values.size() == 2) {
        // Two values describe a line in t that is zero at first / (first - second): 2 and -1 give
        // 2/3. Equal values add nothing.
        if (values[0] != values[1]) out.push_back(values[0] / (values[0] - values[1]));
    }
}

void BezierUtil::inflection(const std::vector<Vec2T<float>>& points, std::vector<float>& out) {
    out.clear();
    if (points.size() != 4) return;
    std::vector<Vec2T<float>> p;
    // Puts the first point at the origin and the last on the x axis, which removes terms from the
    // curvature and leaves k1*t^2 + k2*t + k3.
    align(points, points[0], points[3], p);
    const float a = p[2].x * p[1].y;
    const float b = p[3].x * p[1].y;
    const float c = p[1].x * p[2].y;
    const float d = p[3].x * p[2].y;
    const float k1 = 18.0f * (-3.0f * a + 2.0f * b + 3.0f * c - d);
    const float k2 = 18.0f * (3.0f * a - b - 3.0f * c);
    const float k3 = 18.0f * (c - a);
    if (approximately(k1, 0.0f, kTolerance)) return;
    const float s = std::sqrt(k2 * k2 - 4.0f * k1 * k3);
    const float twoK1 = 2.0f * k1;
    if (approximately(twoK1, 0.0f, kTolerance)) return;
    const float r1 = (s - k2) / twoK1;
    const float r2 = -(k2 + s) / twoK1;
    if (inUnitRange(r1)) out.push_back(r1);
    if (inUnitRange(r2)) out.push_back(r2);
}

std::array<float, 4> BezierUtil::find_bbox(const std::vector<Line*>& curves) {
    std::array<float, 4> box = {1e8f, 1e8f, -1e8f, -1e8f};
    for (Line* curve : curves) {
        if (!curve) continue;
        const RectT<float> b = curve->getBbox();
        box[0] = std::min(box[0], b.x);
        box[1] = std::min(box[1], b.y);
        box[2] = std::max(box[2], b.width);
        box[3] = std::max(box[3], b.height);
    }
    return box;
}

// This first pair is not tested for touching boxes, so two pieces that are already small are
// recorded even when apart; pass pieces whose boxes meet.
void BezierUtil::pair_iteration(Line& c1, Line& c2, std::vector<Vec2T<float>>& out) {
    int visits = 0;
    pairIterate(c1, c2, out, 0, visits);
}

void BezierUtil::pairIterate(Line& c1, Line& c2, std::vector<Vec2T<float>>& out, int depth,
                             int& visits) {
    // The whole recursion shares this counter, whereas depth belongs to one branch. Once it runs
    // out, remaining pairs return at once and earlier results stay.
    if (++visits > kMaxPairIterationVisits) return;
    if (boxSpan(c1) < kPairConvergence && boxSpan(c2) < kPairConvergence) {
        const Vec2T<float> found(convergedParameter(c1), convergedParameter(c2));
        // Only pairs within 1e-6 in both parameters merge, so neighbouring pieces around one
        // crossing can add several close results.
        for (const auto& known : out) {
            if (approximately(known.x, found.x, kTolerance) &&
                approximately(known.y, found.y, kTolerance)) {
                return;
            }
        }
        out.push_back(found);
        return;
    }
    if (depth >= kMaxPairIterationDepth) return;

    // halves1 and halves2 own the pieces and outlive the recursive calls, which keeps the raw
    // pointers below valid.
    auto halves1 = c1.split(0.5f);
    auto halves2 = c2.split(0.5f);
    Line* l1 = halves1.first.get();
    Line* r1 = halves1.second.get();
    Line* l2 = halves2.first.get();
    Line* r2 = halves2.second.get();
    const std::pair<Line*, Line*> candidates[4] = {{l1, l2}, {l1, r2}, {r1, r2}, {r1, l2}};
    bool goesOn[4];
    for (int i = 0; i < 4; ++i) goesOn[i] = boxesTouch(*candidates[i].first, *candidates[i].second);
    for (int i = 0; i < 4; ++i) {
        if (goesOn[i])
            pairIterate(*candidates[i].first, *candidates[i].second, out, depth + 1, visits);
    }
}

}  // namespace Tolvane::Core
