/*
 * Holds a pixel size to a range and warns when a real number had to be moved.
 */
#include "Render/Effects/Common/EffectSizeLimit.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

float EffectHeldSize(float size, EffectWarning& warning, const char* effect, const char* parameter,
                     float low, float high) {
    // A NaN fails every comparison and would pass through the clamp, so it is replaced first,
    // without a warning.
    if (std::isnan(size)) return std::clamp(0.0f, low, high);
    if (size >= low && size <= high) return size;
    const float held = std::clamp(size, low, high);
    warning.warn("%s: %s %g is drawn as %g", effect, parameter, static_cast<double>(size),
                 static_cast<double>(held));
    return held;
}

}  // namespace Tolvane::Core
