// The size an effect that sizes its own pictures works at, in layer pixels:
//   - its own size (RenderPass::setSize) when it is an inner pass of another effect or style
//     (RenderEffect::isSubEffect, set by the owner that made it);
//   - otherwise the grown size of the layer's LayerSizeExtendData for the current frame;
//   - when that is 0 x 0, the layer's own size.
// EffectScaledSize converts it by the tree's resolution ratio the way the effect chain sizes the
// texture it draws into, so the two agree pixel for pixel.
#pragma once

#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

class RenderEffect;

Vec2i EffectWorkingSize(const RenderEffect& effect);
Vec2i EffectScaledSize(const RenderEffect& effect, const Vec2i& size);
inline Vec2i EffectScaledWorkingSize(const RenderEffect& effect) {
    return EffectScaledSize(effect, EffectWorkingSize(effect));
}

}  // namespace Tolvane::Core
