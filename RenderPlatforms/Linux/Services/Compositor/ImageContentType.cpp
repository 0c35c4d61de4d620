/*
 * Looks up the format by leading byte, so the answer is a guess from the signature and not proof
 * that the rest is a valid image.
 */
#include "RenderPlatforms/Linux/Services/Compositor/ImageContentType.h"

#include <cstring>

namespace Tolvane::Core {

std::string ImageContentType::of(const uint8_t* data, size_t length) {
    if (data == nullptr || length == 0) return std::string();
    switch (data[0]) {
        case 0x47:
            return "gif";
        case 0x49:
        case 0x4D:
            return "tiff";
        // 0x52 is "R", which starts any RIFF file, WAV sound included, so the form type at bytes 8
        // to 11 must match too. The length test comes first to keep both compares inside the data.
        case 0x52:
            if (length >= 12 && std::memcmp(data, "RIFF", 4) == 0 &&
                std::memcmp(data + 8, "WEBP", 4) == 0) {
                return "webp";
            }
            return std::string();
        case 0x89:
            return "png";
        case 0xFF:
            return "jpeg";
        default:
            return std::string();
    }
}

}  // namespace Tolvane::Core
