#include "Render/Sources/CatchLayerProperty.h"

#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

std::string CatchLayerGenerateLayerKey(RenderAVLayer* layer) {
    if (layer == nullptr || layer->parentComp() == nullptr) return std::string();
    const std::string& name = layer->parentComp()->name();
    // A name with exactly one "&" carries a key prefix before it.
    std::string compId = name;
    const size_t cut = name.find('&');
    if (cut != std::string::npos && name.find('&', cut + 1) == std::string::npos) {
        compId = name.substr(cut + 1);
    }
    return compId + ":" + layer->layerID();
}

std::string CatchLayerProperty::CatchLayerParentPath(const std::vector<RenderAVLayer*>& chain) {
    std::string path;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i > 0) path += "||";
        path += CatchLayerGenerateLayerKey(chain[i]);
    }
    return path;
}

}  // namespace Tolvane::Core
