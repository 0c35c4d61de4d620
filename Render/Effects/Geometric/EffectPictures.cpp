/*
 * Finds a texture for effects that sample another layer, falling back to a shared transparent one
 * so that a shader still has something to read.
 */
#include "Render/Effects/Geometric/EffectPictures.h"

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

std::shared_ptr<GLTexture> EffectTransparentPicture(const RenderEffect& effect) {
    RenderLayer* layer = RenderLayer::parentLayerOf(effect);
    std::shared_ptr<GLGlobalSettings> settings = layer ? layer->glGlobalSettings() : nullptr;
    if (!settings) return nullptr;
    // Must run before mTransparentTexture is read; an id still 0 afterwards means there is no
    // texture to give.
    settings->initDefaultGLSource();
    if (settings->mTransparentTexture.id == 0) return nullptr;
    // The caller gets its own GLTexture object, copied from the settings' one and carrying the
    // same texture id.
    return std::make_shared<GLTexture>(settings->mTransparentTexture);
}

std::shared_ptr<GLTexture> EffectLayerPictureOrClear(const RenderEffect& effect,
                                                     const std::string& layerId,
                                                     const TimeUnit& localTime,
                                                     const std::shared_ptr<GLTexture>& input) {
    std::shared_ptr<GLTexture> picture = EffectLayerPicture(effect, layerId, localTime, input);
    // A picture object with id 0 names no GL texture and counts as missing.
    if (picture && picture->id != 0) return picture;
    return EffectTransparentPicture(effect);
}

}  // namespace Tolvane::Core
