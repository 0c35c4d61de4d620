// Kinds 8 to 10: quartic ease in, out and in-out.
#pragma once

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

// Fourth-power curves from 0 to 1, where the out forms mirror the in form about the point (0.5,
// 0.5).
class QuarticInInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override { return p * p * p * p; }
};

class QuarticOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        float f = p - 1.0f;
        // The factor (1 - p) is -f, so this is 1 - f^4; p = 0.5 gives 0.9375.
        return f * f * f * (1.0f - p) + 1.0f;
    }
};

class QuarticInOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        if (p < 0.5f) return 8.0f * p * p * p * p;
        float f = p - 1.0f;
        // At p = 0.5, f^4 is 1/16 and the result 0.5.
        return -8.0f * f * f * f * f + 1.0f;
    }
};

}  // namespace Tolvane::Core
