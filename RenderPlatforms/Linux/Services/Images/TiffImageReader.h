// TIFF reading with libtiff's RGBA interface: the first page of any photometric libtiff knows
// (bilevel, grey, palette, RGB, YCbCr, CMYK, LAB...) in strips or tiles, with any compression
// libtiff was built with, comes out as 8-bit B, G, R, A. Pictures with an alpha sample come out
// premultiplied (libtiff premultiplies unassociated alpha). The orientation tag is recorded, not
// applied, as for JPEG's Exif orientation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class TiffImageReader {
public:
    static bool readHeader(const uint8_t* data, size_t length, ImageHeader& header);
    // Null (with a log line) for data libtiff refuses, damaged or truncated streams included.
    static std::unique_ptr<PlatformImage> decode(const uint8_t* data, size_t length);
};

}  // namespace Tolvane::Core
