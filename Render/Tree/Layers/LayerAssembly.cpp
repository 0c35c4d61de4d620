/*
 * Calls the eight virtual steps in turn, so a derived builder replaces steps, not their order.
 */
#include "Render/Tree/Layers/LayerAssembly.h"

namespace Tolvane::Core {

void LayerAssembly::assemble(RenderAVLayer& layer) {
    content(layer);
    masks(layer);
    effects(layer);
    styles(layer);
    transform(layer);
    opacity(layer);
    blend(layer);
    matte(layer);
}

}  // namespace Tolvane::Core
