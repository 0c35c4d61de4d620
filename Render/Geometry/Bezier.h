// One quadratic or cubic Bezier segment. Derivative polygons, bounding box and arc length are
// computed in the constructor and again at once after every geometric change; the look-up table
// of points at equal parameter steps is kept while callers ask for the same step count.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "Render/Geometry/Line.h"

namespace Tolvane::Core {

class Bezier : public Line {
public:
    // Quadratic from three points, cubic from four.
    Bezier(float x1, float y1, float x2, float y2, float x3, float y3);
    Bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    Bezier(const Vec2T<float>& p0, const Vec2T<float>& p1, const Vec2T<float>& p2);
    Bezier(const Vec2T<float>& p0, const Vec2T<float>& p1, const Vec2T<float>& p2,
           const Vec2T<float>& p3);
    // Four points make a cubic (further points are ignored), three a quadratic; a shorter list
    // is padded with its last point (or the origin) to a quadratic.
    explicit Bezier(const std::vector<Vec2T<float>>& points);
    ~Bezier() override = default;

    void cache() override;
    Vec2T<float> get(float t) const override { return compute(t); }
    std::unique_ptr<Line> duplicate() const override;
    // Hits within error of the 151 table points of getLut(150); t receives their mean i / 151.
    bool on(const Vec2T<float>& p, float* t, float error) override;
    // Nearest table point of getLut(150), refined by a fine search around it.
    Vec2T<float> project(const Vec2T<float>& p, float* t, float* distance) override;
    Vec2T<float> normal(float t) const override;
    SplitResult split(float t) const override;
    void transform(const AffineT<float>& affine) override;
    void offset(const Vec2T<float>& v) override;
    void rotate(const Vec2T<float>& centre, float degrees) override;
    void scale(float s) override;
    float getTForX(float x, int steps) override;
    // No other curve: self-intersections; a straight other: lineCurveIntersects; a curve: the
    // parameter pairs of both curves' crossings.
    void intersects(Line* other, std::vector<Vec2T<float>>& out) override;
    bool isBezier() const override { return true; }

    Vec2T<float> compute(float t) const;
    Vec2T<float> derivative(float t) const;
    // The integrand of BezierUtil::length.
    static Vec2T<float> derivative(float t, const Bezier* curve);
    // Parameters of the coordinate extrema in [0, 1], per axis (x, y); combined (optional)
    // receives both axes sorted.
    void extrema(std::array<std::vector<float>, 2>& perAxis, std::vector<float>* combined) const;
    // steps + 1 points at t = i / steps; rebuilt only when the step count changes.
    const std::vector<Vec2T<float>>& getLut(int steps);
    bool computeDirection() const;
    void inflections(std::vector<float>& out) const;
    // Appends the de Casteljau points at t (10 for a cubic, 6 for a quadratic).
    void hull(float t, std::vector<Vec2T<float>>& out) const;
    // Whether the curve is simple enough to offset: no inner points on opposite sides of the
    // chord and end normals less than 60 degrees apart.
    bool simple() const;
    // Cuts the curve into simple pieces. When a simple step would have to be shorter than
    // kReduceStep it stops, keeping the pieces found so far.
    void reduce(std::vector<std::unique_ptr<Bezier>>& out) const;
    // The same curve one degree higher: a quadratic becomes a cubic. A cubic cannot be raised
    // (no segment has five control points): null.
    std::unique_ptr<Bezier> raise() const;

    static void getABC(int n, const Vec2T<float>& S, const Vec2T<float>& B, const Vec2T<float>& E,
                       Vec2T<float>& A, Vec2T<float>& Bout, Vec2T<float>& C, float t);
    // The quadratic through p1, p2, p3 that passes p2 at t.
    static std::unique_ptr<Bezier> quadraticFromPoints(const Vec2T<float>& p1,
                                                       const Vec2T<float>& p2,
                                                       const Vec2T<float>& p3, float t);
    // The cubic through S, B, E that passes B at t (0 < t < 1).
    static std::unique_ptr<Bezier> cubicFromPoints(const Vec2T<float>& S, const Vec2T<float>& B,
                                                   const Vec2T<float>& E, float t);

    // Appends (curve parameter, fraction along p1-p2) for each crossing with the segment.
    void lineCurveIntersects(const Vec2T<float>& p1, const Vec2T<float>& p2,
                             std::vector<Vec2T<float>>& out);
    void selfIntersects(std::vector<Vec2T<float>>& out) const;
    // Pair iteration over every overlapping (left[i], right[j]) pair, in the order i then j.
    static void curveIntersects(const std::vector<Bezier*>& left, const std::vector<Bezier*>& right,
                                std::vector<Vec2T<float>>& out);

    // Table sizes of the point tests, and the scan step of reduce.
    static constexpr int kPointTestSteps = 150;
    static constexpr float kReduceStep = 0.01f;
    // Largest angle between the end normals of a simple curve: pi / 3.
    static constexpr float kSimpleAngle = 1.0471976f;

private:
    std::unique_ptr<Bezier> splitCurve(float t, std::unique_ptr<Bezier>* second) const;
    std::unique_ptr<Bezier> sublineCurve(float t1, float t2) const;
    void rebuild();

    std::vector<std::vector<Vec2T<float>>> mDerivatives;
    std::vector<Vec2T<float>> mLut;
    int mLutSteps = -1;
};

}  // namespace Tolvane::Core
