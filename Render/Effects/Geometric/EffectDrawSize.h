// The size a one-pass geometric or transition effect draws at, in layer pixels: its own size when
// it is an inner pass of another effect (RenderEffect::isSubEffect), else its layer's grown size
// for the frame, or the layer's own size while that is 0 x 0. EffectDrawPixels converts it by the
// tree's resolution ratio, as the chain sizes the texture the effect draws into.
#pragma once

#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

class RenderEffect;

Vec2i EffectDrawSize(const RenderEffect& effect);
Vec2i EffectDrawPixels(const RenderEffect& effect);

}  // namespace Tolvane::Core
