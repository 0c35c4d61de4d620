// One decoded frame held in memory: 8-bit pixels, rows packed from the top.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/ColorFormat.h"

namespace Tolvane::Core {

struct TLPixelData {
    TLPixelData() = default;
    ~TLPixelData() { std::free(pixels); }
    TLPixelData(const TLPixelData&) = delete;
    TLPixelData& operator=(const TLPixelData&) = delete;

    // The frame (allocated with malloc, released with the record); null when it holds none.
    uint8_t* pixels = nullptr;
    bool loaded = false;
    bool loading = false;
    int32_t width = 0;
    int32_t height = 0;
    // width x height x 3 for colour format 1, else x 4.
    int64_t byteSize = 0;
    ColorFormat colorFormat = ColorFormatNone;
    // Rows packed from the top are upside down for GL: the texture upload sets the texture's
    // upsideDown flag to the negation of this flag.
    bool upright = false;
    TimeUnit timestamp;
};

}  // namespace Tolvane::Core
