// JPEG 2000 reading with OpenJPEG: JP2 files and bare codestreams of one (grey), two (grey and
// alpha), three (RGB) or four (RGBA) components at any precision come out as 8-bit B, G, R, A
// with straight alpha. Subsampled components are widened by repetition; YCC and CMYK colour
// spaces are refused with a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class Jpeg2000ImageReader {
public:
    static bool readHeader(const uint8_t* data, size_t length, ImageHeader& header);
    // Null (with a log line) for data OpenJPEG refuses, damaged or truncated streams included.
    static std::unique_ptr<PlatformImage> decode(const uint8_t* data, size_t length);
};

}  // namespace Tolvane::Core
