// Kinds 11 to 13: quintic ease in, out and in-out.
#pragma once

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

// Fifth-power curves from 0 to 1, each a plain product of p or of a shifted p.
class QuinticInInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override { return p * p * p * p * p; }
};

class QuinticOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        float f = p - 1.0f;
        // The odd power keeps the negative sign of f, so adding 1 is enough; p = 0.5 gives
        // 0.96875.
        return f * f * f * f * f + 1.0f;
    }
};

class QuinticInOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        if (p < 0.5f) return 16.0f * p * p * p * p * p;
        // Runs from -1 at p = 0.5 to 0 at p = 1, so the result goes from 0.5 to 1.
        float f = 2.0f * p - 2.0f;
        return 0.5f * f * f * f * f * f + 1.0f;
    }
};

}  // namespace Tolvane::Core
