// Sizes in pixels that effects build pictures, kernels or programs from (blur sizes, stroke
// widths, distances, glows) are held to +-kMaxEffectSize: the largest side of any picture an
// effect draws, beyond which a size changes nothing drawn, and well inside the range in which
// their sums, squares and conversions to integers stay finite. The parameter table already
// holds values beyond the float range; this holds the finite ones that are still far too large.
#pragma once

#include "Render/Effects/Common/EffectWarning.h"

namespace Tolvane::Core {

constexpr float kMaxEffectSize = 16384.0f;

// The size held to [low, high] (a size that is not a number to the bound nearer 0). A size
// beyond logs once per warning (one per effect instance): "<effect>: <parameter> <value> is
// drawn as <held>".
float EffectHeldSize(float size, EffectWarning& warning, const char* effect, const char* parameter,
                     float low = -kMaxEffectSize, float high = kMaxEffectSize);

}  // namespace Tolvane::Core
