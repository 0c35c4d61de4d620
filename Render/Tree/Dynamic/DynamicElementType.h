// The role of a composition in a dynamic template, and how a placed part is stacked.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

enum DynamicElementType : int32_t {
    kDynamicElementSource = 0,      // shows one user file (DynamicSourceComp)
    kDynamicElementBackground = 1,  // laid under the whole result
    kDynamicElementForeground = 2,  // laid over the whole result
    kDynamicElementEntrance = 3,    // DynamicEntranceComp
    kDynamicElementExit = 4,        // DynamicExitComp
    kDynamicElementSegment = 5,     // DynamicSegmentComp
};

// 1: beneath the layers already on the main composition (front of the content band); any
// other value: on top of them.
enum DynamicStyle : int32_t {
    kDynamicStyleOnTop = 0,
    kDynamicStyleBeneath = 1,
};

}  // namespace Tolvane::Core
