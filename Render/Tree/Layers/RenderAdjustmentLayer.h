// An adjustment layer: no picture of its own. Its effects run on what the layers below it have
// drawn, and the result is composited back over them inside the layer's bounds (its own
// rectangle under its transform, narrowed by its source picture or masks when it has them).
// Without a source it is as large as its composition.
#pragma once

#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

class RenderAdjustmentLayer : public RenderAVLayer {
public:
    explicit RenderAdjustmentLayer(RenderComp* comp);
    RenderAdjustmentLayer(const RenderAdjustmentLayer& other);

    void contentLoaded() override;
    void setParentComp(RenderComp* comp) override;

private:
    // Without a source: the composition's size, for the layer and its size-extension record.
    void followCompositionSize();
};

}  // namespace Tolvane::Core
