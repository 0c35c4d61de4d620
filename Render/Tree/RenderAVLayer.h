// The layer that shows a media source (video, image, nested composition, text or shape
// content); base of the text, shape and adjustment layers. Source layers always run their
// effects (flag 0x4 from construction).
#pragma once

#include "Render/Tree/RenderLayer.h"

namespace Tolvane {
namespace Core {

class RenderAVLayer : public RenderLayer {
public:
    explicit RenderAVLayer(RenderComp* comp);
    // kind: 0, or 3 text, 4 shape.
    RenderAVLayer(RenderComp* comp, int kind);
    RenderAVLayer(const RenderAVLayer& other) = default;
    ~RenderAVLayer() override = default;

    // Without a source only an adjustment layer with valid effects has something to show.
    bool hasContent() const override;
};

}  // namespace Core
}  // namespace Tolvane
