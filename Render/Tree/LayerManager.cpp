/*
 * Keeps a composition's layers in one linked list cut into six contiguous bands, lowest band
 * first. Only the end of each band is stored, so adding or removing a layer has to shift the ends
 * of its band and of those above, or later lookups land in the wrong band. Layers still listed at
 * destruction are deleted here.
 */
#include "Render/Tree/LayerManager.h"

#include <iterator>

#include "Render/Tree/RenderComp.h"
#include "Render/Tree/RenderLayer.h"

namespace Tolvane {
namespace Core {

LayerManager::LayerManager() { resetGroup(); }

LayerManager::~LayerManager() {
    std::list<RenderLayer*> layers;
    // Emptied before the deletes, so a layer whose destructor calls back in finds no list entry.
    layers.swap(mLayers);
    for (RenderLayer* layer : layers) delete layer;
    mGroupEnd.clear();
}

void LayerManager::layerAdded(RenderLayer*) {}

void LayerManager::layerRemoved(RenderLayer*) {}

RenderLayer* LayerManager::layer(const std::string& id) const {
    if (id.empty()) return nullptr;
    for (RenderLayer* candidate : mLayers) {
        if (candidate != nullptr && candidate->layerID() == id) return candidate;
    }
    return nullptr;
}

void LayerManager::resetGroup() {
    mGroupEnd = {{GroupBottom, 0},  {GroupCameraTemplate, 0}, {GroupContent, 0},
                 {GroupFilter, 0},  {GroupSticker, 0},        {GroupWatermark, 0}};
}

std::pair<int32_t, int32_t> LayerManager::groupRange(LayerGroupType group) {
    if (group == GroupNone) return {0, 0};
    // A band starts where the one below ends: with ends 1, 1, 4, GroupContent covers [1, 4).
    const int32_t first =
        group == GroupBottom ? 0 : mGroupEnd[static_cast<LayerGroupType>(group - 1)];
    return {first, mGroupEnd[group]};
}

void LayerManager::updateGroupIndex(LayerGroupType group, int32_t delta) {
    for (auto& entry : mGroupEnd) {
        if (entry.first >= group) entry.second += delta;
    }
}

void LayerManager::addLayer(RenderLayer* layer, bool atFront, LayerGroupType group) {
    if (layer == nullptr || group == GroupNone) return;
    // Done before the range is read, since leaving this same list shifts the band ends.
    if (RenderComp* owner = layer->parentComp()) owner->removeLayer(layer);
    const std::pair<int32_t, int32_t> range = groupRange(group);
    auto at = mLayers.begin();
    std::advance(at, atFront ? range.first : range.second);
    mLayers.insert(at, layer);
    layerAdded(layer);
    updateGroupIndex(group, 1);
}

bool LayerManager::removeLayer(RenderLayer* layer) {
    int32_t index = 0;
    auto it = mLayers.begin();
    for (; it != mLayers.end(); ++it, ++index) {
        if (*it == layer) break;
    }
    if (it == mLayers.end()) return false;
    LayerGroupType owner = GroupNone;
    for (const auto& entry : mGroupEnd) {
        const std::pair<int32_t, int32_t> range = groupRange(entry.first);
        // An empty band has equal bounds, matches no index and is passed over.
        if (index >= range.first && index < range.second) {
            owner = entry.first;
            break;
        }
    }
    if (owner == GroupNone) return false;
    mLayers.erase(it);
    layerRemoved(layer);
    updateGroupIndex(owner, -1);
    return true;
}

std::vector<RenderLayer*> LayerManager::layers() const {
    return std::vector<RenderLayer*>(mLayers.begin(), mLayers.end());
}

}  // namespace Core
}  // namespace Tolvane
