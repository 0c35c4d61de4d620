// Kinds 17 to 19: circular ease in, out and in-out (the kind names spell it "Circual").
#pragma once

#include <cmath>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

class CircualInInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override { return 1.0f - std::sqrt(1.0f - p * p); }
};

class CircualOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override { return std::sqrt((2.0f - p) * p); }
};

class CircualInOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        if (p < 0.5f) return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * (p * p)));
        return 0.5f * (std::sqrt(-((2.0f * p) - 3.0f) * ((2.0f * p) - 1.0f)) + 1.0f);
    }
};

}  // namespace Tolvane::Core
