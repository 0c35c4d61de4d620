/*
 * Stores the resolution ratio, given as a percentage or as a bounded float, and scales lengths by
 * it.
 */
#include "Render/Import/Model/RenderOptions.h"

#include <cmath>

namespace Tolvane::Core {

void RenderOptions::setResolutionRatio(Public::ResolutionRatio ratio) {
    mResolutionRatio = static_cast<float>(static_cast<uint32_t>(ratio)) / 100.0f;
}

void RenderOptions::setResolutionRatio(float ratio) {
    if (ratio > 0.0f && ratio <= 2.0f) mResolutionRatio = ratio;  // false for NaN
}

int RenderOptions::convertByResolutionRatio(int value) const {
    if (mResolutionRatio == 1.0f) return value;
    const float product = mResolutionRatio * static_cast<float>(value);
    const float nearest = std::round(product);  // halves away from zero
    if (std::fabs(product - nearest) <= 0.001f) return static_cast<int>(nearest);
    // Flooring moves negative values away from zero, where a plain cast would not: 0.5 x -333 =
    // -166.5 gives -167, not -166.
    return static_cast<int>(std::floor(product));
}

float RenderOptions::convertByResolutionRatio(float value) const {
    return mResolutionRatio * value;
}

}  // namespace Tolvane::Core
