/*
 * Both constructors set the effects flag, the shorter by delegating with the source kind, so
 * subclasses passing another kind get it too.
 */
#include "Render/Tree/RenderAVLayer.h"

namespace Tolvane {
namespace Core {

RenderAVLayer::RenderAVLayer(RenderComp* comp) : RenderAVLayer(comp, kKindSource) {}

RenderAVLayer::RenderAVLayer(RenderComp* comp, int kind) : RenderLayer(comp, kind) {
    addLayerFlags(kFlagEffects);
}

bool RenderAVLayer::hasContent() const { return isAdjustmentLayer() && numValidEffects() > 0; }

}  // namespace Core
}  // namespace Tolvane
