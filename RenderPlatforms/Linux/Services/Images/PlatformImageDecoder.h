// Chooses the reader for a sniffed image format: JPEG (libjpeg-turbo), PNG (libpng), the first
// GIF frame (giflib), BMP (our own reader), HEIF/HEIC (libheif), TIFF (libtiff), JPEG 2000
// (OpenJPEG), and ICO/CUR and ICNS through their PNG, bitmap and JPEG 2000 payloads. WebP goes
// through ImageIOSRead. The OS/2 bitmap forms have no reader on Linux: they fail with a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class PlatformImageDecoder {
public:
    // Stored size and declared orientation from the header; false for unknown, undecodable or
    // damaged data.
    static bool readHeader(const uint8_t* data, size_t length, ImageHeader& header);

    // The stored picture with its declared orientation recorded (not applied); null on failure.
    static std::unique_ptr<PlatformImage> decode(const uint8_t* data, size_t length);
};

}  // namespace Tolvane::Core
