// Windows bitmaps ("BM") without compression: 1, 4 and 8 bits per pixel through a colour table,
// 24 bits as B, G, R, and 16 or 32 bits through channel masks (the default ones or BI_BITFIELDS,
// with an alpha mask when the header has one). Run-length, embedded JPEG/PNG and the OS/2 array
// and icon forms are refused with a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class BmpImageReader {
public:
    static bool readHeader(const uint8_t* data, size_t length, ImageHeader& header);
    static std::unique_ptr<PlatformImage> decode(const uint8_t* data, size_t length);
};

}  // namespace Tolvane::Core
