// Kinds of media source a layer shows.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

enum AVSourceType : int32_t {
    kAVSourceTypeNone = 0,
    kAVSourceTypeFile = 1,
    kAVSourceTypeTexture = 2,
    kAVSourceTypeComp = 3,
    kAVSourceTypeSolid = 4,
    kAVSourceTypeCustom = 5,
    kAVSourceTypeText = 6,
};

}  // namespace Tolvane::Core
