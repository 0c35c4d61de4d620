// Kinds 14 to 16: sine ease in, out and in-out.
#pragma once

#include <cmath>

#include "Render/Foundation/Interpolators/EasingConstants.h"
#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

// Quarter and half waves of a sine or cosine, shifted or scaled so that they rise from 0 to 1.
class SineInInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        // The sine climbs from -1 to 0 and the added 1 lifts it; p = 0.5 gives about 0.293.
        return std::sin((p - 1.0f) * kEasingHalfPi) + 1.0f;
    }
};

class SineOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override { return std::sin(p * kEasingHalfPi); }
};

class SineInOutInterpolator : public ProgressInterpolator {
public:
    // The cosine falls from 1 to -1, so the result rises; p = 0.25 gives about 0.146.
    float interpolate(float p) const override { return 0.5f * (1.0f - std::cos(p * kEasingPi)); }
};

}  // namespace Tolvane::Core
