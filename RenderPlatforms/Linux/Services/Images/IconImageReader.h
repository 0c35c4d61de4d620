// Windows icons and cursors (ICO, CUR): the directory's largest entry (most pixels, then most
// bits per pixel) is decoded from its PNG payload with PngImageReader or from its bitmap payload
// with BmpImageReader. A bitmap entry's transparency comes from its 32-bit alpha bytes when any
// is set, otherwise from its 1-bit AND mask. A directory whose entries point outside the file is
// refused with a log line before any payload is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class IconImageReader {
public:
    static bool readHeader(const uint8_t* data, size_t length, ImageHeader& header);
    static std::unique_ptr<PlatformImage> decode(const uint8_t* data, size_t length);
};

}  // namespace Tolvane::Core
