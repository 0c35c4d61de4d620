// Converts 8-bit RGBA or BGRA pictures of even size to planar YUV 4:2:0 with the BT.601 matrix in
// limited range (luma 16..235, chroma 16..240), the layout the H.264 encoder takes: luma for
// every pixel, each chroma sample from the mean of its 2 x 2 block. Alpha is ignored. Results are
// rounded to the nearest level.
//
// It does what the general scaler does for this one conversion without scaling, at a third of
// its cost per frame (every exported frame goes through it), with loops written for
// vectorisation.
#pragma once

#include <cstdint>

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

class Yuv420Converter {
public:
    struct Planes {
        uint8_t* data[3];  // Y, U, V
        int stride[3];
    };

    // False, writing nothing, for an odd or empty size or a stride shorter than a row.
    static bool convert(const uint8_t* pixels, int stride, int width, int height,
                        PixelFormat format, const Planes& out);
};

}  // namespace Tolvane::Core
