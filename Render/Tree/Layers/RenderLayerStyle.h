// Base of the After Effects layer styles the engine draws (colour overlay, drop shadow, stroke).
// A style is a render pass on its layer whose root parameter group is named by the style's
// registry name ("dropShadow/enabled"); that name is also how the registry clones it. The style
// order decides the drawing order on a layer: lower first, each style working on the result of
// the one before (see RenderAVLayer::endOfDrawStyle).
//
// Writing a style:
//   - an enum names the parameters and a static Parameters() returns their ParameterTable
//     (Render/Foundation/ParameterTable.h), usually with explicit keys ("dropShadow/color");
//   - the constructor (RenderAVLayer*) calls RenderLayerStyle(layer, registryName, order), then
//     Parameters().create(*mStreamGroup, mParameters);
//   - the copy constructor copies this base (which copies the parameter streams with their
//     keyframes and shares the two textures), then its own plain fields;
//   - prepareForFrame (local time) calls Parameters().load(mParameters, time.millSeconds(),
//     *this); drawSelf (running picture, local time)
//     draws into the current destination, a fresh texture of the composition destination's
//     size, and answers true when it drew (false leaves the picture as it was). While it draws,
//     layerTexture() is the layer's own picture without styles and backgroundTexture() what
//     lies below the layer.
// Styles run on the drawing thread of their tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Foundation/Properties/ParameterStreams.h"
#include "Render/GPU/RenderPass.h"

namespace Tolvane::Core {

class RenderAVLayer;

class RenderLayerStyle : public RenderPass {
public:
    RenderLayerStyle(RenderAVLayer* layer, const std::string& name, uint32_t order);
    // Copies the order and the parameter streams (keyframes included) and shares both textures.
    RenderLayerStyle(const RenderLayerStyle& other);
    ~RenderLayerStyle() override;

    // Releases both textures as well.
    void unprepare() override;
    // True when a stream of the style's parameter table has more than one keyframe.
    bool hasAnimation() override;

    void setLayerTexture(const std::shared_ptr<GLTexture>& layerTexture,
                         const std::shared_ptr<GLTexture>& background);
    const std::shared_ptr<GLTexture>& layerTexture() const { return mLayerTexture; }
    const std::shared_ptr<GLTexture>& backgroundTexture() const { return mBackgroundTexture; }
    uint32_t styleOrder() const { return mStyleOrder; }

protected:
    // The streams of the style's parameter table, in row order.
    ParameterStreams mParameters;

private:
    uint32_t mStyleOrder;
    std::shared_ptr<GLTexture> mLayerTexture;
    std::shared_ptr<GLTexture> mBackgroundTexture;
};

}  // namespace Tolvane::Core
