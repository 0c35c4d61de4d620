/*
 * Writes the shared test movies on demand and decodes which frame a picture shows from its centre
 * pixel. Tests share the written files, so they must leave them unchanged.
 */
#include "FrameSourceTestSupport.h"

#include <gtest/gtest.h>

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace FrameSourceTest {

const std::string& codedMovie() {
    // The static's initializer runs on the first call only; later calls return the same path
    // without writing again.
    static const std::string path = [] {
        const std::string p = MediaTest::tempFile("coded.mp4");
        MediaTest::writeTestMovie(p);
        return p;
    }();
    return path;
}

const std::string& rotatedQuadrantMovie() {
    static const std::string path = [] {
        const std::string p = MediaTest::tempFile("quadrants90.mp4");
        MediaTest::MovieOptions options;
        options.rotation = 90;
        options.quadrants = true;
        options.frames = 2;
        options.audio = false;
        MediaTest::writeTestMovie(p, options);
        return p;
    }();
    return path;
}

int frameNumberOfTexture(const GLTexture& texture) {
    const std::vector<Rgba8> pixels = ReadTexture(texture);
    if (pixels.empty()) return -1;
    const Rgba8& c = pixels[(texture.height / 2) * texture.width + texture.width / 2];
    // The texture is read back as R, G, B, A while the decoder takes B, G, R, A, so red and blue
    // swap places.
    const uint8_t bgra[4] = {c[2], c[1], c[0], c[3]};
    return MediaTest::frameNumberOf(bgra);
}

int frameNumberOfBgra(const uint8_t* pixels, int width, int height) {
    // Rows must be packed without padding: at 64 x 48 the centre is pixel 24 * 64 + 32 = 1568,
    // byte 6272.
    return MediaTest::frameNumberOf(pixels + ((height / 2) * width + width / 2) * 4);
}

}  // namespace FrameSourceTest
