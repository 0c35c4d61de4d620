// The first frame of a GIF with giflib, as a still picture: the frame drawn at its place on a
// transparent canvas of the file's logical screen size, in B, G, R, A with straight alpha.
// (Animated playback is the GIF frame source's job.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class GifImageReader {
public:
    // The logical screen size.
    static bool readHeader(const uint8_t* data, size_t length, ImageHeader& header);
    // Null for a damaged or truncated first frame, or a file without frames.
    static std::unique_ptr<PlatformImage> decode(const uint8_t* data, size_t length);
};

}  // namespace Tolvane::Core
