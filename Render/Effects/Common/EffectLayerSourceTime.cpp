/*
 * Forwards a request for source times to another layer, which adds to the caller's collections; a
 * null layer, the effect's own layer and layers that are not RenderAVLayer add nothing.
 */
#include "Render/Effects/Common/EffectLayerSourceTime.h"

#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

void EffectLayerSourceTime(const RenderEffect& effect, RenderLayer* layer, const TimeUnit& time,
                           std::map<std::string, std::vector<double>>& sourceTimes,
                           std::set<std::string>& visited) {
    if (layer == nullptr) return;
    RenderLayer* own = RenderLayer::parentLayerOf(effect);
    // Layers are compared by id, not by pointer.
    if (own != nullptr && layer->layerID() == own->layerID()) return;
    if (auto* av = dynamic_cast<RenderAVLayer*>(layer))
        av->generateSourceTime(time, sourceTimes, visited);
}

}  // namespace Tolvane::Core
