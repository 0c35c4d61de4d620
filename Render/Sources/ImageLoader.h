// The process-wide image decoder front. Decoded pixels are always 8-bit, four bytes per pixel in
// the byte order B, G, R, A, rows tightly packed from the top, in a block allocated with malloc
// that the caller releases with free.
//
// This front decodes JPEG and PNG.
#pragma once

#include <cstdint>
#include <string>

#include "Render/GPU/ColorFormat.h"

namespace Tolvane {
namespace Core {

class ImageLoader {
public:
    virtual ~ImageLoader();

    static ImageLoader* instance();

    // Decodes an image file. Null for an empty path or an undecodable file; the format is
    // always 2 (four channels) and flipped always false. The matting flag asks for the portrait
    // cut-out of the segmentation adapter, which is not available here: it is ignored.
    uint8_t* load(const std::string& path, int* width, int* height, ColorFormat* format,
                  bool* flipped, bool matting);
    // The same for an encoded image held in memory.
    uint8_t* load(const uint8_t* data, uint32_t length, int* width, int* height,
                  ColorFormat* format, bool* flipped);

private:
    ImageLoader() = default;
};

}  // namespace Core
}  // namespace Tolvane
