// Four-byte RGBA or BGRA pictures to planar 4:2:0 YUV with the BT.601 matrix in limited range
// (luma 16..235, chroma 16..240), the pictures an H.264 encoder takes.
// Each luma sample comes from its own pixel; each chroma sample from the mean of the 2 x 2
// pixels it covers. Alpha is ignored. Integer arithmetic in loops the compiler vectorises: a
// 1280 x 720 picture converts in a fraction of the time of the general scaler.
#pragma once

#include <cstdint>

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

class Yuv420Converter {
public:
    // Converts a width x height picture whose rows start `stride` bytes apart into the three
    // planes (Y at full size, U and V at half width and height) whose rows start planeStrides
    // bytes apart. False, writing nothing, for a missing plane or picture, a size that is not
    // even and positive, or strides too short for the rows.
    static bool convert(const uint8_t* pixels, int stride, int width, int height,
                        PixelFormat format, uint8_t* const planes[3], const int planeStrides[3]);
};

}  // namespace Tolvane::Core
