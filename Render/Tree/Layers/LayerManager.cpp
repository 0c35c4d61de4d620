/*
 * Inserts, removes, moves and finds layers in a linked list split into bands. The list, the
 * multiset mListed and the band ends in mGroupEnd describe the same layers and have to change
 * together. An insertion turns a band and a place into a list index, links the node, calls
 * layerAdded and then shifts the band ends; a removal goes from index to band first. The hooks in
 * both paths run before that shift, so an override still sees the old band ranges.
 */
#include "Render/Tree/Layers/LayerManager.h"

#include <algorithm>
#include <iterator>

#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

LayerManager::LayerManager() { resetGroup(); }

LayerManager::~LayerManager() {
    std::list<RenderLayer*> layers;
    layers.swap(mLayers);
    // With mListed empty, a removeLayer call from a layer's destructor returns false at once.
    mListed.clear();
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
    mGroupEnd = {{GroupBottom, 0}, {GroupCameraTemplate, 0}, {GroupContent, 0},
                 {GroupFilter, 0}, {GroupSticker, 0},        {GroupWatermark, 0}};
}

std::pair<int32_t, int32_t> LayerManager::groupRange(LayerGroupType group) {
    if (group == GroupNone) return {0, 0};
    const int32_t first =
        group == GroupBottom ? 0 : mGroupEnd[static_cast<LayerGroupType>(group - 1)];
    return {first, mGroupEnd[group]};
}

void LayerManager::updateGroupIndex(LayerGroupType group, int32_t delta) {
    for (auto& entry : mGroupEnd) {
        // Adding one to GroupContent turns the ends 1, 1, 4, 4, 5, 5 into 1, 1, 5, 5, 6, 6.
        if (entry.first >= group) entry.second += delta;
    }
}

void LayerManager::addLayer(RenderLayer* layer, bool atFront, LayerGroupType group) {
    if (layer == nullptr || group == GroupNone) return;
    // Has to precede groupRange, as the owner may be this list. With Bottom ending at 1 and
    // Content at 3, moving the bottom layer to the top of Content lowers the ends to 0 and 2, so
    // it goes in at 2.
    if (RenderComp* owner = layer->parentComp()) owner->removeLayer(layer);
    const std::pair<int32_t, int32_t> range = groupRange(group);
    mLayers.insert(iteratorAt(atFront ? range.first : range.second), layer);
    mListed.insert(layer);
    layerAdded(layer);
    updateGroupIndex(group, 1);
}

std::list<RenderLayer*>::iterator LayerManager::iteratorAt(int32_t index) {
    const auto size = static_cast<int32_t>(mLayers.size());
    if (index <= 0) return mLayers.begin();
    if (index >= size) return mLayers.end();
    if (index <= size / 2) return std::next(mLayers.begin(), index);
    // In a list of 10, index 7 is reached by 3 steps back from the end.
    return std::prev(mLayers.end(), size - index);
}

void LayerManager::unlist(const RenderLayer* layer) {
    const auto it = mListed.find(layer);
    // Erasing by iterator drops one entry; erasing by key would drop every entry of a layer listed
    // twice.
    if (it != mListed.end()) mListed.erase(it);
}

int32_t LayerManager::indexOf(const RenderLayer* layer) const {
    if (mListed.count(layer) == 0) return -1;
    int32_t index = 0;
    for (RenderLayer* candidate : mLayers) {
        if (candidate == layer) return index;
        ++index;
    }
    return -1;
}

LayerGroupType LayerManager::groupOfIndex(int32_t index) {
    // Lets callers pass the -1 of indexOf straight in.
    if (index < 0) return GroupNone;
    for (int group = GroupBottom; group <= GroupWatermark; ++group) {
        const std::pair<int32_t, int32_t> range = groupRange(static_cast<LayerGroupType>(group));
        if (index >= range.first && index < range.second) return static_cast<LayerGroupType>(group);
    }
    return GroupNone;
}

bool LayerManager::removeLayer(RenderLayer* layer) {
    const int32_t index = indexOf(layer);
    if (index < 0) return false;
    // The band is settled before anything is unlinked, so a refusal leaves the list, mListed and
    // the ends as they were.
    const LayerGroupType owner = groupOfIndex(index);
    if (owner == GroupNone) return false;
    mLayers.erase(iteratorAt(index));
    unlist(layer);
    layerRemoved(layer);
    updateGroupIndex(owner, -1);
    return true;
}

void LayerManager::insertLayerAt(RenderLayer* layer, uint64_t index, LayerGroupType group) {
    if (layer == nullptr || group == GroupNone) return;
    const std::pair<int32_t, int32_t> range = groupRange(group);
    const uint64_t size = static_cast<uint64_t>(range.second - range.first);
    // For the band [2, 5), index 1 gives 3, and 3 or more gives 5. Comparing as 64-bit first keeps
    // a huge index from being narrowed.
    const int32_t at = index < size ? range.first + static_cast<int32_t>(index) : range.second;
    mLayers.insert(iteratorAt(at), layer);
    mListed.insert(layer);
    layerAdded(layer);
    updateGroupIndex(group, 1);
}

void LayerManager::insertLayerAbove(RenderLayer* layer, RenderLayer* reference) {
    if (layer == nullptr || layer == reference) return;
    // Comes before the reference is located, because taking out a lower layer moves the reference
    // down. In A B C, putting A above C first leaves C at 1, then inserts at 2: B C A. If the
    // reference is not listed, the layer stays out of the list.
    removeLayer(layer);
    const int32_t index = indexOf(reference);
    const LayerGroupType group = groupOfIndex(index);
    if (group == GroupNone) return;
    insertLayerAt(layer, static_cast<uint64_t>(index - groupRange(group).first + 1), group);
}

void LayerManager::insertLayerBelow(RenderLayer* layer, RenderLayer* reference) {
    if (layer == nullptr || layer == reference) return;
    removeLayer(layer);
    const int32_t index = indexOf(reference);
    const LayerGroupType group = groupOfIndex(index);
    if (group == GroupNone) return;
    // Taking the reference's own place pushes it up by one: C below A turns A B C into C A B.
    insertLayerAt(layer, static_cast<uint64_t>(index - groupRange(group).first), group);
}

void LayerManager::swapLayer(RenderLayer* a, RenderLayer* b) {
    auto first = std::find(mLayers.begin(), mLayers.end(), a);
    auto second = std::find(mLayers.begin(), mLayers.end(), b);
    if (first == mLayers.end() || second == mLayers.end()) return;
    // Only the pointers in the two nodes change places, so the band ends and mListed stay valid
    // and no hook is called.
    std::iter_swap(first, second);
}

RenderLayer* LayerManager::nextLayer(const std::string& id) const {
    if (id.empty()) return nullptr;
    for (auto it = mLayers.begin(); it != mLayers.end(); ++it) {
        if (*it == nullptr || (*it)->layerID() != id) continue;
        // The neighbour is taken from the whole list, so it may belong to the next band.
        auto next = std::next(it);
        return next == mLayers.end() ? nullptr : *next;
    }
    return nullptr;
}

RenderLayer* LayerManager::lastLayer(const std::string& id) const {
    if (id.empty()) return nullptr;
    for (auto it = mLayers.rbegin(); it != mLayers.rend(); ++it) {
        if (*it == nullptr || (*it)->layerID() != id) continue;
        // On a reverse iterator, next steps toward the bottom; the bottom layer therefore gives
        // null.
        auto below = std::next(it);
        return below == mLayers.rend() ? nullptr : *below;
    }
    return nullptr;
}

LayerGroupType LayerManager::layerGroup(const std::string& id) {
    RenderLayer* found = layer(id);
    return found == nullptr ? GroupNone : groupOfIndex(indexOf(found));
}

void LayerManager::clearLayer() {
    // Walks a copy, so an override of layerRemoved that changes the list does not disturb the
    // loop.
    for (RenderLayer* layer : layers()) layerRemoved(layer);
    mLayers.clear();
    mListed.clear();
    resetGroup();
}

void LayerManager::clearGroup(LayerGroupType group) {
    if (group == GroupNone) return;
    const std::pair<int32_t, int32_t> range = groupRange(group);
    auto first = iteratorAt(range.first);
    auto end = iteratorAt(range.second);
    const std::vector<RenderLayer*> removed(first, end);
    for (RenderLayer* layer : removed) {
        unlist(layer);
        layerRemoved(layer);
    }
    mLayers.erase(first, end);
    // The delta is minus the band's size: clearing [2, 5) shifts by -3, which brings the band's
    // end back to its start.
    updateGroupIndex(group, range.first - range.second);
}

void LayerManager::clearLayerSource() {
    for (RenderLayer* layer : mLayers) {
        // Layers of other types fail the cast and are skipped; the list itself is unchanged.
        if (auto* av = dynamic_cast<RenderAVLayer*>(layer)) av->setAVSource(nullptr);
    }
}

std::vector<RenderLayer*> LayerManager::layers() const {
    return std::vector<RenderLayer*>(mLayers.begin(), mLayers.end());
}

}  // namespace Tolvane::Core
