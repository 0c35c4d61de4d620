// Channel layout of a picture.
#pragma once

#include <cstdint>

namespace Tolvane {
namespace Core {

enum ColorFormat : int32_t {
    kColorFormatNone = 0,  // no picture (what a frame source reports when it has none)
    kColorFormatRGB = 1,   // three channels
    kColorFormatRGBA = 2,  // four channels: RGBA, or BGRA for pictures the platform decodes
};

}  // namespace Core
}  // namespace Tolvane
