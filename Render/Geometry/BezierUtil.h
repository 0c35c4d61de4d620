// The numerical toolbox of the segment classes: arc length by Gauss-Legendre quadrature, roots of
// derivative polygons and of a curve against a line (closed-form quadratic and cubic solutions),
// alignment to a line, the signed angle test, nearest table point, the ratios that build a curve
// through three points, straight-line intersection and the pair iteration that finds
// curve-curve intersections. Stateless; single precision throughout.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class Bezier;
class Line;

class BezierUtil {
public:
    using DerivativeFunc = Vec2T<float> (*)(float t, const Bezier* curve);

    // Pieces whose boxes' width + height both fall below this (in the curves' own units, pixels
    // for masks) have converged on an intersection.
    static constexpr float kPairConvergence = 0.5f;
    // Deepest halving of the pair iteration. Beyond it the pieces' parameter ranges are below
    // single-precision resolution, so further splitting cannot refine a result; coinciding curves
    // would otherwise split without end.
    static constexpr int kMaxPairIterationDepth = 24;
    // Most piece pairs one pair iteration examines. Along a stretch where two curves coincide,
    // every level doubles the overlapping pairs; this caps the work such input can cause.
    static constexpr int kMaxPairIterationVisits = 4096;

    static float arcfn(float t, DerivativeFunc derivative, const Bezier* curve);
    static bool approximately(float a, float b, float precision);
    // lo <= v <= hi, or v within 1e-6 of either end.
    static bool between(float v, float lo, float hi);
    // 24-point Gauss-Legendre quadrature of |B'(t)| over [0, 1].
    static float length(DerivativeFunc derivative, const Bezier* curve);
    // Signed angle from p - o to q - o; callers use only its sign.
    static float angle(const Vec2T<float>& o, const Vec2T<float>& p, const Vec2T<float>& q);
    // The nearest table point; the first of equal distances wins. An empty table leaves index 0
    // and distance 2^63.
    static void closest(const std::vector<Vec2T<float>>& table, const Vec2T<float>& point,
                        float& distance, int& index);
    static float abcratio(float t, int n);
    static float abcratio(int n);
    static float projection_ratio(float t, int n);
    static float projection_ratio(int n);
    // Intersection of two infinite lines; false (out untouched) when parallel.
    static bool lli8(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     Vec2T<float>& out);
    // Intersection of two segments; false when parallel or when it lies outside either.
    static bool lli4(const Vec2T<float>& p1, const Vec2T<float>& p2, const Vec2T<float>& p3,
                     const Vec2T<float>& p4, Vec2T<float>& out);
    // The straight segment p1-p2 as a cubic (new, owned by the caller).
    static std::unique_ptr<Bezier> makeline(const Vec2T<float>& p1, const Vec2T<float>& p2);
    // The points moved so that the line p1-p2 becomes the x axis.
    static void align(const std::vector<Vec2T<float>>& points, const Vec2T<float>& p1,
                      const Vec2T<float>& p2, std::vector<Vec2T<float>>& out);
    // Parameters in [0, 1] where the curve with these control points crosses the line p1-p2.
    static void roots(const std::vector<Vec2T<float>>& points, const Vec2T<float>& p1,
                      const Vec2T<float>& p2, std::vector<float>& out);
    // Roots of a derivative polygon given by one coordinate; no range filter.
    static void droots(const std::vector<float>& values, std::vector<float>& out);
    // Inflection parameters of a cubic (exactly four points).
    static void inflection(const std::vector<Vec2T<float>>& points, std::vector<float>& out);
    // Smallest box x and y, largest box width and height over the curves.
    static std::array<float, 4> find_bbox(const std::vector<Line*>& curves);
    // Curve-curve intersection search between two pieces; appends (parameter of c1, parameter
    // of c2) pairs not already in out.
    static void pair_iteration(Line& c1, Line& c2, std::vector<Vec2T<float>>& out);

    // The 24-point Gauss-Legendre nodes on [-1, 1] (pairs -x, +x by increasing magnitude) and
    // their weights.
    static const std::array<float, 24> kLegendreNodes;
    static const std::array<float, 24> kLegendreWeights;

private:
    static void pairIterate(Line& c1, Line& c2, std::vector<Vec2T<float>>& out, int depth,
                            int& visits);
};

}  // namespace Tolvane::Core
