// HEIF and HEIC reading with libheif: the primary image, with the rotation and mirroring the
// file declares already applied by libheif, as B, G, R, A.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class HeifImageReader {
public:
    // Size of the primary image as shown (after its transformations).
    static bool readHeader(const uint8_t* data, size_t length, ImageHeader& header);
    static std::unique_ptr<PlatformImage> decode(const uint8_t* data, size_t length);
};

}  // namespace Tolvane::Core
