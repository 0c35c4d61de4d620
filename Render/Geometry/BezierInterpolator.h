// Kind 32 as an interpolator object: the cubic through (0, 0), P1, P2, (1, 1), solved for the
// parameter at which it reaches the fraction through a 200-point look-up table. Keyframe streams
// use KeySpline instead; this form serves callers that want an interpolator object.
#pragma once

#include <memory>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Geometry/Bezier.h"

namespace Tolvane::Core {

class BezierInterpolator : public ProgressInterpolator {
public:
    static constexpr int kLookupSteps = 200;

    BezierInterpolator(const Vec2T<float>& p1, const Vec2T<float>& p2);

    float interpolate(float p) const override;

private:
    // The look-up table is built on first use; the object is used by one thread at a time.
    mutable Bezier mCurve;
};

}  // namespace Tolvane::Core
