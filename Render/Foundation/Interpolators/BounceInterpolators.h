// Kinds 29 to 31: bounce ease in, out and in-out. Each holds the bounce amplitude, which create()
// sets to kEasingBounceAmplitude.
#pragma once

#include "Render/Foundation/Interpolators/EasingConstants.h"
#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

class BounceInterpolatorBase : public ProgressInterpolator {
public:
    explicit BounceInterpolatorBase(float amplitude) : mAmplitude(amplitude) {}
    float amplitude() const { return mAmplitude; }

protected:
    // The bounce-out curve B(t) with this amplitude.
    float bounce(float t) const;

    float mAmplitude;
};

class BounceInInterpolator : public BounceInterpolatorBase {
public:
    explicit BounceInInterpolator(float amplitude) : BounceInterpolatorBase(amplitude) {}
    float interpolate(float p) const override { return 1.0f - bounce(1.0f - p); }
};

class BounceOutInterpolator : public BounceInterpolatorBase {
public:
    explicit BounceOutInterpolator(float amplitude) : BounceInterpolatorBase(amplitude) {}
    float interpolate(float p) const override { return bounce(p); }
};

class BounceInOutInterpolator : public BounceInterpolatorBase {
public:
    explicit BounceInOutInterpolator(float amplitude) : BounceInterpolatorBase(amplitude) {}
    float interpolate(float p) const override {
        if (p < 0.5f) return 0.5f * (1.0f - bounce(1.0f - 2.0f * p));
        if (p == 1.0f) return 1.0f;
        return 0.5f * bounce(2.0f * p - 1.0f) + 0.5f;
    }
};

}  // namespace Tolvane::Core
