// Layer keys and layer paths: the texts by which the application addresses one layer ("compId:
// layerId", the composition id without the template's key prefix) and a chain of layers seen
// through nested precompositions (their keys joined with "||").
#pragma once

#include <string>
#include <vector>

namespace Tolvane::Core {

class RenderAVLayer;

// The layer key of the layer; empty for a null layer or one without a composition.
std::string CatchLayerGenerateLayerKey(RenderAVLayer* layer);

class CatchLayerProperty {
public:
    // The layer keys of the chain in order, joined with "||"; empty for an empty chain.
    static std::string CatchLayerParentPath(const std::vector<RenderAVLayer*>& chain);
};

}  // namespace Tolvane::Core
