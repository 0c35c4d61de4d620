// The ordered, banded layer list of one composition. The list order is the drawing order: the
// first layer is drawn first and lies at the bottom. The list is cut into the six contiguous
// bands of LayerGroupType; mGroupEnd holds, per band, the index one past its last layer.
//
// The manager owns its layers (the destructor deletes those still listed) and reports every
// insertion and removal through layerAdded and layerRemoved, which compositions override.
// No lock: used on the drawing thread, or by other threads under the render manager's draw lock.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Render/Tree/Layers/LayerGroupType.h"

namespace Tolvane::Core {

class RenderLayer;

class LayerManager {
public:
    LayerManager();
    virtual ~LayerManager();

    LayerManager(const LayerManager&) = delete;
    LayerManager& operator=(const LayerManager&) = delete;

    // Called after a layer entered the list.
    virtual void layerAdded(RenderLayer* layer);
    // Called after a layer left the list.
    virtual void layerRemoved(RenderLayer* layer);
    // The first layer from the bottom whose id is id; null for an empty id or no match.
    virtual RenderLayer* layer(const std::string& id) const;

    // Every band empty.
    void resetGroup();
    // [first, end) of the band; (0, 0) for GroupNone.
    std::pair<int32_t, int32_t> groupRange(LayerGroupType group);
    // Moves the end of the band and of every band above it by delta.
    void updateGroupIndex(LayerGroupType group, int32_t delta);

    // Takes the layer out of its composition's list first (it may be this one), then puts it at
    // the bottom (atFront) or the top of the band. Null layers and GroupNone are ignored.
    void addLayer(RenderLayer* layer, bool atFront, LayerGroupType group);
    // Unlinks the first node holding the layer; the caller owns the layer afterwards. False when
    // the layer is not listed.
    bool removeLayer(RenderLayer* layer);

    // Inserts at position first + index of the band, or at the band's end when the index is at
    // or past the band's size. Unlike addLayer the layer is not taken out of any list first.
    void insertLayerAt(RenderLayer* layer, uint64_t index, LayerGroupType group);
    // Takes the layer out, then puts it directly above (after) or below (before) the reference,
    // in the reference's band; nothing is inserted when the reference is not listed.
    void insertLayerAbove(RenderLayer* layer, RenderLayer* reference);
    void insertLayerBelow(RenderLayer* layer, RenderLayer* reference);
    // Exchanges the positions (and so the bands) of two listed layers.
    void swapLayer(RenderLayer* a, RenderLayer* b);

    // A copy of the list in drawing order, so that walks may change the list.
    std::vector<RenderLayer*> layers() const;
    size_t layerCount() const { return mLayers.size(); }
    // The layer directly above the first layer with that id; null for an empty id, no match or
    // the top layer. The track-matte lookup uses it.
    RenderLayer* nextLayer(const std::string& id) const;
    // Searching from the top, the layer directly below the topmost layer with that id.
    RenderLayer* lastLayer(const std::string& id) const;
    // The band of the first layer with that id; GroupNone when none.
    LayerGroupType layerGroup(const std::string& id);

    // Reports every layer removed and drops the list without deleting the layers.
    void clearLayer();
    // The same for one band.
    void clearGroup(LayerGroupType group);
    // Unbinds the source of every AV layer (the tree's teardown, before its sources go).
    void clearLayerSource();

protected:
    // The band holding a list index; GroupNone when none does.
    LayerGroupType groupOfIndex(int32_t index);
    // Position of the first node holding the layer, or -1.
    int32_t indexOf(const RenderLayer* layer) const;

    std::list<RenderLayer*> mLayers;
    std::map<LayerGroupType, int32_t> mGroupEnd;

private:
    // The list position of an index, walked from the nearer end (adding at the top of a band
    // near the end of a long list stays cheap).
    std::list<RenderLayer*>::iterator iteratorAt(int32_t index);
    // Forgets one node of the layer in mListed.
    void unlist(const RenderLayer* layer);

    // The layers in mLayers (a node each), so that asking for a layer that is not listed (every
    // newly made layer that is added) does not walk the list.
    std::unordered_multiset<const RenderLayer*> mListed;
};

}  // namespace Tolvane::Core
