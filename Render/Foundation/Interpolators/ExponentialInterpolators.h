// Kinds 20 to 22: exponential ease in, out and in-out; the ends are pinned exactly.
#pragma once

#include <cmath>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

// The powers of two span a factor of 1024 and do not reach 0 themselves, so tests on the end
// values supply the exact results.
class ExponentialInInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        return p == 0.0f ? p : std::pow(2.0f, 10.0f * (p - 1.0f));
    }
};

class ExponentialOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        // Without the test, p = 1 would give 1 - 2^-10, about 0.999.
        return p == 1.0f ? p : 1.0f - std::pow(2.0f, -10.0f * p);
    }
};

class ExponentialInOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        if (p == 0.0f || p == 1.0f) return p;
        if (p < 0.5f) return 0.5f * std::pow(2.0f, (20.0f * p) - 10.0f);
        // Gives 0.5 at p = 0.5, which the formula above also approaches, so the halves join.
        return 1.0f - 0.5f * std::pow(2.0f, 10.0f - (20.0f * p));
    }
};

}  // namespace Tolvane::Core
