// Apple icon files (ICNS): the largest of the pictures stored as PNG or JPEG 2000 payloads is
// decoded with PngImageReader or Jpeg2000ImageReader. The older run-length icon and mask
// elements are not read; a file holding only those fails with a log line, as does a file whose
// element lengths run past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class IcnsImageReader {
public:
    static bool readHeader(const uint8_t* data, size_t length, ImageHeader& header);
    static std::unique_ptr<PlatformImage> decode(const uint8_t* data, size_t length);
};

}  // namespace Tolvane::Core
