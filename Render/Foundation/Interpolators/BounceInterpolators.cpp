#include "Render/Foundation/Interpolators/BounceInterpolators.h"

namespace Tolvane::Core {

float BounceInterpolatorBase::bounce(float t) const {
    // Impacts at 4/11, 8/11, 10/11 and 1; each arc after the first is scaled by the amplitude.
    constexpr float kStretch = 7.5625f;
    if (t == 1.0f) return 1.0f;
    if (t < 4.0f / 11.0f) return kStretch * t * t;
    if (t < 8.0f / 11.0f) {
        float d = t - 6.0f / 11.0f;
        return 1.0f - mAmplitude * (1.0f - (kStretch * d * d + 0.75f));
    }
    if (t < 10.0f / 11.0f) {
        float d = t - 9.0f / 11.0f;
        return 1.0f - mAmplitude * (1.0f - (kStretch * d * d + 0.9375f));
    }
    float d = t - 21.0f / 22.0f;
    return 1.0f - mAmplitude * (1.0f - (kStretch * d * d + 0.984375f));
}

}  // namespace Tolvane::Core
