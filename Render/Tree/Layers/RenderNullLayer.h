// A layer without a picture that exists to be a parent-link target: other layers inherit its
// transform. Never composited.
#pragma once

#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

class RenderNullLayer : public RenderLayer {
public:
    explicit RenderNullLayer(RenderComp* comp);
    RenderNullLayer(const RenderNullLayer& other);
    ~RenderNullLayer() override = default;

    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    bool draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    bool hasContent() const override { return false; }
};

}  // namespace Tolvane::Core
