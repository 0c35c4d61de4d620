// Kinds 26 to 28: back ease in, out and in-out (overshoots [0, 1]).
#pragma once

#include <cmath>

#include "Render/Foundation/Interpolators/EasingConstants.h"
#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

// f^3 - f sin(f pi), the shape every back curve is built from.
inline float backEaseCurve(float f) { return f * f * f - f * std::sin(f * kEasingPi); }

class BackEaseInInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override { return backEaseCurve(p); }
};

class BackEaseOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override { return 1.0f - backEaseCurve(1.0f - p); }
};

class BackEaseInOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        if (p < 0.5f) return 0.5f * backEaseCurve(2.0f * p);
        return 0.5f * (1.0f - backEaseCurve(2.0f - 2.0f * p)) + 0.5f;
    }
};

}  // namespace Tolvane::Core
