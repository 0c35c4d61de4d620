/*
 * Loads a whole PNG into memory, decodes it and copies the pixels into the struct. The fields
 * change only after every step has succeeded, so a failed read leaves an earlier picture in place.
 */
#include "support/PngPicture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"

namespace TolvaneTest {

bool PngPicture::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    auto image = Tolvane::Core::PngImageReader::decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!image) return false;
    uint8_t* pixels = Tolvane::Core::TakeStraightBGRA(*image);
    if (pixels == nullptr) return false;
    width = image->width;
    height = image->height;
    bgra.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    // The vector has its own copy by now, so the block can go.
    std::free(pixels);
    return true;
}

}  // namespace TolvaneTest
