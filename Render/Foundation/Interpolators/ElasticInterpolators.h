// Kinds 23 to 25: elastic ease in, out and in-out (damped sine at 13 pi / 2; overshoots [0, 1]).
#pragma once

#include <cmath>

#include "Render/Foundation/Interpolators/EasingConstants.h"
#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

// Each curve multiplies a sine by a power of two, so the swing grows or dies away by a factor of
// 1024 over one unit of p or q.
class ElasticInInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        return std::sin(kEasingElasticFrequency * p) * std::pow(2.0f, 10.0f * (p - 1.0f));
    }
};

class ElasticOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        // At p = 0 the sine is -1 and cancels the added 1; at p = 1 the sine is close to 0,
        // leaving 1.
        return std::sin(-kEasingElasticFrequency * (p + 1.0f)) * std::pow(2.0f, -10.0f * p) + 1.0f;
    }
};

class ElasticInOutInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override {
        float q = 2.0f * p;
        if (p < 0.5f) {
            return 0.5f * std::sin(kEasingElasticFrequency * q) *
                   std::pow(2.0f, 10.0f * (q - 1.0f));
        }
        // At p = 0.5, q is 1 and the sine is -1, so 0.5 * (-1 + 2) gives 0.5, the value the first
        // half approaches.
        return 0.5f *
               (std::sin(-kEasingElasticFrequency * q) * std::pow(2.0f, -10.0f * (q - 1.0f)) +
                2.0f);
    }
};

}  // namespace Tolvane::Core
