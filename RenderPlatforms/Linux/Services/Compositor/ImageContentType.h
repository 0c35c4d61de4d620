// Names the format of image data from its first bytes, the way the video compositor tells a GIF
// input from other files: "gif", "tiff", "webp", "png", "jpeg", or empty for anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tolvane::Core {

class ImageContentType {
public:
    // Decided by the first byte; "webp" needs 12 bytes that begin with "RIFF" and end with
    // "WEBP". Empty data has no type.
    static std::string of(const uint8_t* data, size_t length);
    static bool isGif(const uint8_t* data, size_t length) { return of(data, length) == "gif"; }
};

}  // namespace Tolvane::Core
