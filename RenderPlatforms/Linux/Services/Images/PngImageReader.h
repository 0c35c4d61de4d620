// PNG reading with libpng's simplified interface: every colour type and bit depth comes out as
// 8-bit B, G, R, A with straight alpha (sRGB; 16-bit samples are reduced, palettes and tRNS
// expanded).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class PngImageReader {
public:
    static bool readHeader(const uint8_t* data, size_t length, ImageHeader& header);
    // Null for data libpng refuses (damaged or truncated streams included).
    static std::unique_ptr<PlatformImage> decode(const uint8_t* data, size_t length);
};

}  // namespace Tolvane::Core
