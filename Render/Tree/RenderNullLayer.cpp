/*
 * A layer that draws nothing: both draw calls return false without using the input, and both
 * constructors set the null flag after the base is built.
 */
#include "Render/Tree/RenderNullLayer.h"

namespace Tolvane {
namespace Core {

RenderNullLayer::RenderNullLayer(RenderComp* comp) : RenderLayer(comp, kKindSource) {
    addLayerFlags(kFlagNull);
}

RenderNullLayer::RenderNullLayer(const RenderNullLayer& other) : RenderLayer(other) {
    addLayerFlags(kFlagNull);
}

bool RenderNullLayer::drawSelf(const std::shared_ptr<GLTexture>&, const TimeUnit&) { return false; }

bool RenderNullLayer::draw(const std::shared_ptr<GLTexture>&, const TimeUnit&) { return false; }

}  // namespace Core
}  // namespace Tolvane
