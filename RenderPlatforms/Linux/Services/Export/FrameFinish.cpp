#include "RenderPlatforms/Linux/Services/Export/FrameFinish.h"

#include <cstring>

namespace Tolvane::Core {

void FrameFinish::apply(PixelBuffer& picture, std::vector<uint8_t>& scratch) {
    if (!pending || picture.empty()) {
        pending = false;
        return;
    }
    pending = false;
    const int width = picture.width(), height = picture.height();
    const size_t rowBytes = static_cast<size_t>(width) * PixelBuffer::kBytesPerPixel;
    scratch.resize(rowBytes);
    if (!bottomFirst) {
        for (int y = 0; y < height; ++y) {
            std::memcpy(scratch.data(), picture.row(y), rowBytes);
            underlay.composeRow(scratch.data(), picture.row(y), width);
        }
        return;
    }
    // Rows y and height - 1 - y trade places, each laid over the background on the way; a middle
    // row of an odd height stays where it is.
    for (int top = 0, bottom = height - 1; top <= bottom; ++top, --bottom) {
        std::memcpy(scratch.data(), picture.row(top), rowBytes);
        if (top != bottom) underlay.composeRow(picture.row(bottom), picture.row(top), width);
        underlay.composeRow(scratch.data(), picture.row(bottom), width);
    }
}

}  // namespace Tolvane::Core
