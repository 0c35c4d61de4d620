// The cubic-bezier timing curve of a Bezier keyframe segment (the curve of the CSS cubic-bezier
// timing function), in double precision. The outer control points are (0, 0) and (1, 1); x1, y1,
// x2, y2 are the inner ones. Init builds an 11-entry table of x(t) so that solving t for an x
// needs at most four Newton steps or ten bisections.
#pragma once

#include <array>

namespace Tolvane::Core {

class KeySpline {
public:
    static constexpr int kNewtonIterations = 4;
    // Below this slope Newton's method is unreliable and bisection is used instead.
    static constexpr double kNewtonMinSlope = 0.02;
    static constexpr double kSubdivisionPrecision = 1e-7;
    static constexpr int kSubdivisionMaxIterations = 10;
    static constexpr int kSplineTableSize = 11;
    static constexpr double kSampleStepSize = 1.0 / (kSplineTableSize - 1);

    KeySpline() = default;
    KeySpline(double x1, double y1, double x2, double y2) { Init(x1, y1, x2, y2); }

    void Init(double x1, double y1, double x2, double y2);

    // The curve's y at x. The identity curve (x1 = y1 and x2 = y2) returns x.
    double GetSplineValue(double x) const;
    // dx/dt and dy/dt at the t that gives x.
    void GetSplineDerivativeValues(double x, double& dx, double& dy) const;

    double x1() const { return mX1; }
    double y1() const { return mY1; }
    double x2() const { return mX2; }
    double y2() const { return mY2; }

    // ((A t + B) t + C) t for the coordinate with inner control values a1, a2.
    static double CalcBezier(double t, double a1, double a2);
    // d/dt of CalcBezier.
    static double GetSlope(double t, double a1, double a2);

    double GetTForX(double x) const;

private:
    bool isIdentity() const { return mX1 == mY1 && mX2 == mY2; }
    double NewtonRaphsonIterate(double x, double guessT) const;
    double BinarySubdivide(double x, double a, double b) const;
    void CalcSampleValues();

    double mX1 = 0.0;
    double mY1 = 0.0;
    double mX2 = 1.0;
    double mY2 = 1.0;
    std::array<double, kSplineTableSize> mSampleValues{};
};

}  // namespace Tolvane::Core
