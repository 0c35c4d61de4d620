/*
 * Flags the layer as null on construction and answers both draw calls with false, touching neither
 * texture nor time.
 */
#include "Render/Tree/Layers/RenderNullLayer.h"

namespace Tolvane::Core {

RenderNullLayer::RenderNullLayer(RenderComp* comp) : RenderLayer(comp, kKindSource) {
    addLayerFlags(kFlagNull);
}

// Flagged here too, so the mark does not depend on what the base copy carries over.
RenderNullLayer::RenderNullLayer(const RenderNullLayer& other) : RenderLayer(other) {
    addLayerFlags(kFlagNull);
}

bool RenderNullLayer::drawSelf(const std::shared_ptr<GLTexture>&, const TimeUnit&) { return false; }

bool RenderNullLayer::draw(const std::shared_ptr<GLTexture>&, const TimeUnit&) { return false; }

}  // namespace Tolvane::Core
