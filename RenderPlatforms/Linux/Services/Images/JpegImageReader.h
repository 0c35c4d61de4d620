// JPEG reading with libjpeg-turbo: header and Exif orientation, and decoding to B, G, R, A with
// alpha 255 (greyscale, YCbCr and CMYK files alike). A file that ends early fails instead of
// coming out half grey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class JpegImageReader {
public:
    // Size and orientation (from the first Exif APP1 segment); false for data libjpeg refuses.
    static bool readHeader(const uint8_t* data, size_t length, ImageHeader& header);

    // The stored picture with the declared orientation recorded, not applied; null on failure.
    static std::unique_ptr<PlatformImage> decode(const uint8_t* data, size_t length);
};

}  // namespace Tolvane::Core
