/*
 * Works out the pixel size an effect draws at by choosing a size in template pixels and converting
 * it by the resolution ratio, with fallbacks for effects that have no layer. It also limits
 * repeated log lines about a bad parameter value.
 */
#include "Render/Effects/Common/EffectCanvas.h"

#include <cstdio>
#include <memory>

#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

Vec2i EffectLayerSize(const RenderEffect& effect) {
    RenderLayer* layer = RenderLayer::parentLayerOf(effect);
    if (effect.isSubEffect() || layer == nullptr) {
        return Vec2i(effect.width(false), effect.height(false));
    }
    const Vec2i& extended = layer->layerSizeExtendData().size;
    // Both sides must be positive; a record with one side at 0 counts as empty.
    if (extended.x > 0 && extended.y > 0) return extended;
    return Vec2i(layer->width(false), layer->height(false));
}

Vec2i EffectConvertSize(const RenderEffect& effect, const Vec2i& size) {
    RenderLayer* layer = RenderLayer::parentLayerOf(effect);
    std::shared_ptr<RenderSettings> settings = layer != nullptr ? layer->renderSettings() : nullptr;
    return settings ? settings->convertByResolutionRatio(size) : size;
}

Vec2i EffectCanvasSize(const RenderEffect& effect) {
    return EffectConvertSize(effect, EffectLayerSize(effect));
}

float EffectRatio(const RenderEffect& effect) {
    RenderLayer* layer = RenderLayer::parentLayerOf(effect);
    return layer != nullptr ? layer->resolutionRatio() : 1.0f;
}

// Unlike a converted size, a point keeps its fraction: 101 at ratio 0.5 gives 50.5, not 50.
Vec2T<float> EffectConvertPoint(const RenderEffect& effect, const Vec2T<float>& point) {
    const float ratio = EffectRatio(effect);
    return Vec2T<float>(point.x * ratio, point.y * ratio);
}

void EffectValueLog::once(const RenderEffect& effect, int value, const char* format) {
    // mLogged is needed beside mKey because 0 can be a real first value. Only the latest value is
    // remembered, so 3, 5, 3 logs three times.
    if (mLogged && mKey == value) return;
    mLogged = true;
    mKey = value;
    char message[256];
    std::snprintf(message, sizeof message, format, value);
    ZELogError("%s: %s", effect.matchName().c_str(), message);
}

}  // namespace Tolvane::Core
