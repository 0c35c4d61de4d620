/*
 * Resolves a layer id to the texture of that layer's source, treating the effect's own layer apart
 * from the others.
 */
#include "Render/Effects/Common/EffectLayerPicture.h"

#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

std::shared_ptr<GLTexture> EffectLayerPicture(const RenderEffect& effect,
                                              const std::string& layerId, const TimeUnit& localTime,
                                              const std::shared_ptr<GLTexture>& input) {
    RenderLayer* own = RenderLayer::parentLayerOf(effect);
    if (own == nullptr || layerId.empty() || effect.isSubEffect()) return nullptr;
    // The lookup and the other layer's preparation both work in the parent's time, so the effect's
    // local time is converted first.
    const TimeUnit parentTime = own->localTimeToParentTime(localTime);
    RenderLayer* found = effect.getLayerFromParam(layerId, parentTime);
    if (found == nullptr) return nullptr;
    auto* av = dynamic_cast<RenderAVLayer*>(found);
    if (found->layerID() == own->layerID()) {
        const int32_t kind = own->layerKind();
        if (own->isAdjustmentLayer() || kind == RenderLayer::kKindLight ||
            kind == RenderLayer::kKindCamera) {
            // The input is handed back unchanged, so a null input gives null here too.
            return input;
        }
        return av != nullptr ? av->getPureSourceTexture() : nullptr;
    }
    if (av == nullptr) return nullptr;
    // Has to come before the texture is taken, or the source could still hold another frame. The
    // own layer above is not prepared again.
    av->prepareForFrameForce(parentTime);
    return av->getPureSourceTexture();
}

}  // namespace Tolvane::Core
