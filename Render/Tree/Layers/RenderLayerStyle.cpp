/*
 * Holds what the layer styles share: a drawing order, the parameter streams and references to two
 * textures. setLayerTexture() supplies the textures for drawing; unprepare() and the destructor
 * give the references up.
 */
#include "Render/Tree/Layers/RenderLayerStyle.h"

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

RenderLayerStyle::RenderLayerStyle(RenderAVLayer* layer, const std::string& name, uint32_t order)
    : RenderPass(layer, name, 0, 0), mStyleOrder(order) {}

RenderLayerStyle::RenderLayerStyle(const RenderLayerStyle& other)
    : RenderPass(other),
      mStyleOrder(other.mStyleOrder),
      mLayerTexture(other.mLayerTexture),
      mBackgroundTexture(other.mBackgroundTexture) {
    // The target is this copy's own mStreamGroup, which exists only once the base copy constructor
    // has run, hence the body.
    mParameters.copyFrom(other.mParameters, *mStreamGroup);
}

RenderLayerStyle::~RenderLayerStyle() {
    mLayerTexture.reset();
    mBackgroundTexture.reset();
}

void RenderLayerStyle::unprepare() {
    RenderPass::unprepare();
    mLayerTexture.reset();
    mBackgroundTexture.reset();
}

bool RenderLayerStyle::hasAnimation() {
    for (size_t row = 0; row < mParameters.size(); ++row) {
        const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(row);
        // Empty rows are skipped, and one animated stream settles the answer.
        if (stream && stream->hasAnimation()) return true;
    }
    return false;
}

void RenderLayerStyle::setLayerTexture(const std::shared_ptr<GLTexture>& layerTexture,
                                       const std::shared_ptr<GLTexture>& background) {
    mLayerTexture = layerTexture;
    mBackgroundTexture = background;
}

}  // namespace Tolvane::Core
