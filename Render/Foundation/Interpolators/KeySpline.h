// The cubic-bezier timing curve of a Bezier keyframe segment (the curve of the CSS cubic-bezier
// timing function), in double precision. The outer control points are (0, 0) and (1, 1); x1, y1,
// x2, y2 are the inner ones. Init builds an 11-entry table of x(t) so that solving t for an x
// needs at most four Newton steps or ten bisections.
#pragma once

#include <array>
#include <cstddef>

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
    static double CalcBezier(double t, double a1, double a2) {
        return (((1.0 - 3.0 * a2 + 3.0 * a1) * t + (3.0 * a2 - 6.0 * a1)) * t + 3.0 * a1) * t;
    }
    // d/dt of CalcBezier.
    static double GetSlope(double t, double a1, double a2) {
        return 3.0 * (1.0 - 3.0 * a2 + 3.0 * a1) * t * t + 2.0 * (3.0 * a2 - 6.0 * a1) * t +
               3.0 * a1;
    }

    double GetTForX(double x) const;

private:
    bool isIdentity() const { return mX1 == mY1 && mX2 == mY2; }
    double NewtonRaphsonIterate(double x, double guessT) const;
    // The t of x within the table interval [a, b] by bisection, for flat stretches of the curve.
    double BinarySubdivide(double x, double a, double b) const;
    void CalcSampleValues();

    double mX1 = 0.0;
    double mY1 = 0.0;
    double mX2 = 1.0;
    double mY2 = 1.0;
    std::array<double, kSplineTableSize> mSampleValues{};
};

// Evaluated on every frame of every Bezier segment: defined here so that callers inline them.
inline double KeySpline::GetSplineValue(double x) const {
    if (isIdentity()) return x;
    return CalcBezier(GetTForX(x), mY1, mY2);
}

inline double KeySpline::GetTForX(double x) const {
    if (x == 1.0) return 1.0;

    // Find the table interval [s[i-1], s[i]) that holds x.
    double intervalStart = 0.0;
    int current = 1;
    const int last = kSplineTableSize - 1;
    for (; current != last && mSampleValues[static_cast<size_t>(current)] <= x; ++current) {
        intervalStart += kSampleStepSize;
    }
    --current;

    const double s0 = mSampleValues[static_cast<size_t>(current)];
    const double s1 = mSampleValues[static_cast<size_t>(current + 1)];
    const double dist = (x - s0) / (s1 - s0);
    const double guessT = intervalStart + dist * kSampleStepSize;

    const double slope = GetSlope(guessT, mX1, mX2);
    if (slope >= kNewtonMinSlope) return NewtonRaphsonIterate(x, guessT);
    if (slope == 0.0) return guessT;
    return BinarySubdivide(x, intervalStart, intervalStart + kSampleStepSize);
}

inline double KeySpline::NewtonRaphsonIterate(double x, double guessT) const {
    for (int i = 0; i < kNewtonIterations; ++i) {
        const double slope = GetSlope(guessT, mX1, mX2);
        if (slope == 0.0) return guessT;
        const double currentX = CalcBezier(guessT, mX1, mX2) - x;
        guessT -= currentX / slope;
    }
    return guessT;
}

}  // namespace Tolvane::Core
