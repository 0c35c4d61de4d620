/*
 * Picks the size by asking the effect, its layer's growth record or the layer itself. Nothing is
 * stored, so the answer follows the record as it stands at the call and may change once the layer
 * has grown.
 */
#include "Render/Effects/Geometric/EffectDrawSize.h"

#include <memory>

#include "Render/Tree/Compositions/RenderSettings.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

Vec2i EffectDrawSize(const RenderEffect& effect) {
    if (!effect.isSubEffect()) {
        if (RenderLayer* layer = RenderLayer::parentLayerOf(effect)) {
            const Vec2i& grown = layer->layerSizeExtendData().size;
            if (!grown.isZero()) return grown;
            return Vec2i(layer->width(false), layer->height(false));
        }
    }
    // Also reached by an effect without a parent layer.
    return Vec2i(effect.width(false), effect.height(false));
}

Vec2i EffectDrawPixels(const RenderEffect& effect) {
    const Vec2i size = EffectDrawSize(effect);
    RenderLayer* layer = RenderLayer::parentLayerOf(effect);
    std::shared_ptr<RenderSettings> settings = layer ? layer->renderSettings() : nullptr;
    // Without a layer or settings there is no ratio to apply, and the size stays in layer pixels.
    return settings ? settings->convertByResolutionRatio(size) : size;
}

}  // namespace Tolvane::Core
