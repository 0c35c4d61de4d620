// Kinds 2 to 4: quadratic ease in, out and in-out.
#pragma once

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

// Parabolas through (0, 0) and (1, 1), computed from p alone with no stored state.
class QuadraticEaseInInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override { return p * p; }
};

class QuadraticEaseOutInterpolator : public ProgressInterpolator {
public:
    // Equal to 1 - (1 - p)^2, so p = 0.5 gives 0.75.
    float interpolate(float p) const override { return -(p - 2.0f) * p; }
};

class QuadraticEaseInOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        if (p < 0.5f) return 2.0f * p * p;
        // Equal to 1 - 2(1 - p)^2; both halves meet at 0.5.
        return 4.0f * p - 2.0f * p * p - 1.0f;
    }
};

}  // namespace Tolvane::Core
