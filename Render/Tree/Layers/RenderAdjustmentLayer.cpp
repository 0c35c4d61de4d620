/*
 * Marks a layer as an adjustment layer and keeps it as large as its composition while it has no
 * source. The size is taken again when the content is loaded and when the parent composition
 * changes.
 */
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"

#include "Render/Tree/Compositions/RenderComp.h"

namespace Tolvane::Core {

RenderAdjustmentLayer::RenderAdjustmentLayer(RenderComp* comp) : RenderAVLayer(comp) {
    addLayerFlags(kFlagAdjustment);
    // The adjusted picture covers the whole output and is sampled where the layer lies.
    compositeRenderPass()->setUseScreenTexture(true);
}

RenderAdjustmentLayer::RenderAdjustmentLayer(const RenderAdjustmentLayer& other)
    : RenderAVLayer(other) {
    addLayerFlags(kFlagAdjustment);
    compositeRenderPass()->setUseScreenTexture(true);
}

void RenderAdjustmentLayer::contentLoaded() {
    followCompositionSize();
    RenderAVLayer::contentLoaded();
}

void RenderAdjustmentLayer::setParentComp(RenderComp* comp) {
    // The base call goes first because followCompositionSize reads the composition from
    // mParentComp.
    RenderAVLayer::setParentComp(comp);
    followCompositionSize();
}

void RenderAdjustmentLayer::followCompositionSize() {
    if (!sourceID().empty() || mParentComp == nullptr) return;
    const int w = mParentComp->compWidth(false);
    const int h = mParentComp->compHeight(false);
    setSize(w, h);
    mSizeExtendData.reset(Vec2i(w, h));
}

}  // namespace Tolvane::Core
