// Kind 0: the start value until the segment's end, then the end value.
#pragma once

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

namespace Tolvane::Core {

class HoldInterpolator : public ProgressInterpolator {
public:
    float interpolate(float p) const override { return p < 1.0f ? 0.0f : 1.0f; }
};

}  // namespace Tolvane::Core
