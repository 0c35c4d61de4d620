// The orientation tag (0x0112) of an Exif block, as JPEG files carry it in their APP1 segment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class ExifOrientation {
public:
    // Exif's values: 1 upright, 2 mirrored, 3 turned 180 degrees, 4 flipped, 5 transposed,
    // 6 needs a quarter turn clockwise, 7 transversed, 8 needs a quarter turn counter-clockwise.
    static constexpr int kUpright = 1;

    // The orientation held in an APP1 payload ("Exif\0\0" followed by a TIFF block); kUpright
    // when the payload is not Exif, has no orientation tag or holds a value outside 1..8. Every
    // offset is checked against the payload's length.
    static int fromApp1(const uint8_t* payload, size_t length);

    // The platform orientation of an Exif value (kOrientationUp for values outside 1..8).
    static ImageOrientation toPlatform(int exifOrientation);
};

}  // namespace Tolvane::Core
