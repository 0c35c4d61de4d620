// A bounded walk over the links between layers that template data decides: parent links,
// and the collapsed layers that show a composition inside another. Such links may loop back
// (a layer parented to itself, two layers parented to each other, a composition shown inside
// itself); a walk records the layers it has passed and stops at the first one seen again, or
// after kMaxDepth steps. Lives on the stack of one walk; no allocation.
#pragma once

namespace Tolvane::Core {

class RenderLayer;

class LayerLinkWalk {
public:
    // Longest chain followed; real templates nest a handful of layers.
    static constexpr int kMaxDepth = 64;

    // Records the layer as passed; false when the walk has no room left.
    bool enter(const RenderLayer* layer) {
        if (mCount >= kMaxDepth) return false;
        mLayers[mCount++] = layer;
        return true;
    }
    bool passed(const RenderLayer* layer) const {
        for (int i = 0; i < mCount; ++i) {
            if (mLayers[i] == layer) return true;
        }
        return false;
    }
    bool full() const { return mCount >= kMaxDepth; }

private:
    const RenderLayer* mLayers[kMaxDepth] = {};
    int mCount = 0;
};

}  // namespace Tolvane::Core
