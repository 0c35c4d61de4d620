/*
 * Builds up one layer by running eight steps on it in a fixed order, matte last.
 */
#include "Render/Tree/LayerAssembly.h"

namespace Tolvane {
namespace Core {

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

}  // namespace Core
}  // namespace Tolvane
