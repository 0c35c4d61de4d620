// The six bands of a composition's layer list, bottom to top. Each band keeps its layers
// together however many layers the other bands gain later.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

enum LayerGroupType : int32_t {
    GroupNone = 0,  // no band; refused by the insertions
    GroupBottom = 1,
    GroupCameraTemplate = 2,
    GroupContent = 3,
    GroupFilter = 4,
    GroupSticker = 5,
    GroupWatermark = 6,
};

}  // namespace Tolvane::Core
