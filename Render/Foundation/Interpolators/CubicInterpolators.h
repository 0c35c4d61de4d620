// Kinds 5 to 7: cubic ease in, out and in-out.
#pragma once

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

// Starts flat and speeds up: 0.5 gives 0.125.
class CubicInInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override { return p * p * p; }
};

class CubicOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        float f = p - 1.0f;
        // The ease-in curve turned about the centre, 1 - (1 - p)^3: 0.5 gives 0.875.
        return f * f * f + 1.0f;
    }
};

class CubicInOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        if (p < 0.5f) return 4.0f * p * p * p;
        // Both halves give 0.5 at p = 0.5, where f is -1, so the curve has no jump.
        float f = 2.0f * p - 2.0f;
        return 0.5f * f * f * f + 1.0f;
    }
};

}  // namespace Tolvane::Core
