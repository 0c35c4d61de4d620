/*
 * Eases a progress value by reading it as x on the curve and returning the y found there.
 */
#include "Render/Geometry/BezierInterpolator.h"

namespace Tolvane::Core {

BezierInterpolator::BezierInterpolator(const Vec2T<float>& p1, const Vec2T<float>& p2)
    : mCurve(Vec2T<float>(0.0f, 0.0f), p1, p2, Vec2T<float>(1.0f, 1.0f)) {}

float BezierInterpolator::interpolate(float p) const {
    const float t = mCurve.getTForX(p, kLookupSteps);
    return mCurve.get(t).y;
}

}  // namespace Tolvane::Core
