// Channel layout of a texture or a pixel block.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

enum ColorFormat : int32_t {
    ColorFormatNone = 0,  // no picture
    ColorFormatRGB = 1,   // three bytes per pixel, R, G, B
    ColorFormatRGBA = 2,  // four bytes per pixel (R, G, B, A, or B, G, R, A for decoded pictures)
    ColorFormatRGBA16F = 3,  // four half floats per pixel (distance fields, wide-range passes)
};

}  // namespace Tolvane::Core
