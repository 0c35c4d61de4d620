/*
 * Tabulates x(t) at equal steps of t and, for a given x, bisects for t or reports the slopes
 * there; Init has to run before a non-identity curve is solved, because the table depends on mX1
 * and mX2.
 */
#include "Render/Foundation/Interpolators/KeySpline.h"

#include <cmath>

namespace Tolvane::Core {

void KeySpline::Init(double x1, double y1, double x2, double y2) {
    mX1 = x1;
    mY1 = y1;
    mX2 = x2;
    mY2 = y2;
    if (!isIdentity()) CalcSampleValues();
}

void KeySpline::CalcSampleValues() {
    for (int i = 0; i < kSplineTableSize; ++i) {
        mSampleValues[static_cast<size_t>(i)] = CalcBezier(i * kSampleStepSize, mX1, mX2);
    }
}

void KeySpline::GetSplineDerivativeValues(double x, double& dx, double& dy) const {
    double t = isIdentity() ? x : GetTForX(x);
    dx = GetSlope(t, mX1, mX2);
    dy = GetSlope(t, mY1, mY2);
}

double KeySpline::BinarySubdivide(double x, double a, double b) const {
    double currentX = 0.0;
    double currentT = 0.0;
    int i = 0;
    do {
        currentT = a + (b - a) / 2.0;
        currentX = CalcBezier(currentT, mX1, mX2) - x;
        // Relies on x(t) rising with t: a positive error puts the root in the lower half. Ten
        // halvings of a 0.1 interval narrow t to about 0.0001.
        if (currentX > 0.0) {
            b = currentT;
        } else {
            a = currentT;
        }
    } while (std::fabs(currentX) > kSubdivisionPrecision && ++i < kSubdivisionMaxIterations);
    return currentT;
}

}  // namespace Tolvane::Core
