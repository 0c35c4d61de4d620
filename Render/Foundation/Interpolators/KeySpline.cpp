#include "Render/Foundation/Interpolators/KeySpline.h"

#include <cmath>

namespace Tolvane::Core {

namespace {
double coeffA(double a1, double a2) { return 1.0 - 3.0 * a2 + 3.0 * a1; }
double coeffB(double a1, double a2) { return 3.0 * a2 - 6.0 * a1; }
double coeffC(double a1) { return 3.0 * a1; }
}  // namespace

void KeySpline::Init(double x1, double y1, double x2, double y2) {
    mX1 = x1;
    mY1 = y1;
    mX2 = x2;
    mY2 = y2;
    if (!isIdentity()) CalcSampleValues();
}

double KeySpline::CalcBezier(double t, double a1, double a2) {
    return ((coeffA(a1, a2) * t + coeffB(a1, a2)) * t + coeffC(a1)) * t;
}

double KeySpline::GetSlope(double t, double a1, double a2) {
    return 3.0 * coeffA(a1, a2) * t * t + 2.0 * coeffB(a1, a2) * t + coeffC(a1);
}

void KeySpline::CalcSampleValues() {
    for (int i = 0; i < kSplineTableSize; ++i) {
        mSampleValues[static_cast<size_t>(i)] = CalcBezier(i * kSampleStepSize, mX1, mX2);
    }
}

double KeySpline::GetSplineValue(double x) const {
    if (isIdentity()) return x;
    return CalcBezier(GetTForX(x), mY1, mY2);
}

void KeySpline::GetSplineDerivativeValues(double x, double& dx, double& dy) const {
    double t = isIdentity() ? x : GetTForX(x);
    dx = GetSlope(t, mX1, mX2);
    dy = GetSlope(t, mY1, mY2);
}

double KeySpline::GetTForX(double x) const {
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

double KeySpline::NewtonRaphsonIterate(double x, double guessT) const {
    for (int i = 0; i < kNewtonIterations; ++i) {
        double slope = GetSlope(guessT, mX1, mX2);
        if (slope == 0.0) return guessT;
        double currentX = CalcBezier(guessT, mX1, mX2) - x;
        guessT -= currentX / slope;
    }
    return guessT;
}

double KeySpline::BinarySubdivide(double x, double a, double b) const {
    double currentX = 0.0;
    double currentT = 0.0;
    int i = 0;
    do {
        currentT = a + (b - a) / 2.0;
        currentX = CalcBezier(currentT, mX1, mX2) - x;
        if (currentX > 0.0) {
            b = currentT;
        } else {
            a = currentT;
        }
    } while (std::fabs(currentX) > kSubdivisionPrecision && ++i < kSubdivisionMaxIterations);
    return currentT;
}

}  // namespace Tolvane::Core
