// Effects that read the picture of another layer ask that layer for the source times it needs,
// so that its media is decoded ahead for the frame. A layer the effect found (by its own rule)
// is asked unless it is the effect's own layer (whose times the layer gathers itself) or has no
// source of its own to decode. Drawing thread only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class RenderEffect;
class RenderLayer;

void EffectLayerSourceTime(const RenderEffect& effect, RenderLayer* layer, const TimeUnit& time,
                           std::map<std::string, std::vector<double>>& sourceTimes,
                           std::set<std::string>& visited);

}  // namespace Tolvane::Core
