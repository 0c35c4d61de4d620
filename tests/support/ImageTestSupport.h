// Decoding helpers shared by the image tests: results copied out of the malloc'd blocks and
// compared with pictures written down by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ImageSamples.h"

namespace ImageTest {

using ImageSamples::Picture;
using ImageSamples::Rgba;

// Sizes start at this value so that a failed call is seen to leave them alone.
constexpr int kUntouched = -7;

struct Decoded {
    bool ok = false;
    int width = kUntouched;
    int height = kUntouched;
    std::vector<uint8_t> bgra;
};

// Takes ownership of a decoder's block.
inline Decoded adopt(uint8_t* pixels, int width, int height) {
    Decoded decoded;
    decoded.width = width;
    decoded.height = height;
    if (!pixels) return decoded;
    decoded.ok = true;
    decoded.bgra.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    std::free(pixels);
    return decoded;
}

// Every pixel within `tolerance` of the expected straight R, G, B, A picture.
inline void expectPicture(const Decoded& decoded, const Picture& expected, int width, int height,
                          int tolerance, const std::string& label) {
    ASSERT_TRUE(decoded.ok) << label;
    ASSERT_EQ(decoded.width, width) << label;
    ASSERT_EQ(decoded.height, height) << label;
    for (size_t i = 0; i < expected.size(); ++i) {
        const uint8_t* p = &decoded.bgra[i * 4];
        const Rgba& e = expected[i];
        const int got[] = {p[2], p[1], p[0], p[3]};
        const int want[] = {e.r, e.g, e.b, e.a};
        for (int c = 0; c < 4; ++c) {
            EXPECT_LE(std::abs(got[c] - want[c]), tolerance)
                << label << ": pixel " << i % width << "," << i / width << " channel "
                << "RGBA"[c] << " is " << got[c] << ", expected " << want[c];
        }
    }
}

}  // namespace ImageTest
