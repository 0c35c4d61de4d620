// A PNG file read back for pixel checks of the host's pictures: straight B, G, R, A, top row
// first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TolvaneTest {

struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;

    const uint8_t* at(int x, int y) const {
        return bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    // False when the file is missing or is no PNG.
    bool read(const std::string& path);
};

}  // namespace TolvaneTest
