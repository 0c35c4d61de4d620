// The pictures layer-reading effects sample when the layer they name gives none: the tree's
// small transparent picture (every channel reads 0). EffectLayerPictureOrClear resolves the
// layer as EffectLayerPicture does and falls back to that picture; null only outside a tree.
#pragma once

#include <memory>
#include <string>

#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderEffect;

std::shared_ptr<GLTexture> EffectTransparentPicture(const RenderEffect& effect);
std::shared_ptr<GLTexture> EffectLayerPictureOrClear(const RenderEffect& effect,
                                                     const std::string& layerId,
                                                     const TimeUnit& localTime,
                                                     const std::shared_ptr<GLTexture>& input);

}  // namespace Tolvane::Core
