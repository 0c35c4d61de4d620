// One user file placed by the layout of a dynamic template (for a video spread over several
// segments, the video): the segment compositions that show it and, in the same order, the layers
// inside them that show it (null where a composition took no file). The render context makes
// them; the dynamic replacement pass finds its slots through them.
#pragma once

#include <vector>

#include "Render/Import/Model/ZeReplaceableAssetInfo.h"

namespace Tolvane::Core {

class DynamicSegmentComp;
class RenderAVLayer;

struct DynamicConstructResult {
    ZeReplaceableAssetInfo file;
    std::vector<DynamicSegmentComp*> segments;
    std::vector<RenderAVLayer*> layers;
};

}  // namespace Tolvane::Core
