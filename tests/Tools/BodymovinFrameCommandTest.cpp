// `tolvane frame` on the two Bodymovin examples, with pixels worked out by hand from their
// data.json files.
//   bodymovin-basic (320 x 180, 30 fps): a #3366cc solid under a 128 x 96 photo of four quadrants
//   (red, green / blue, white) whose centre moves linearly from x -64 at frame 0 to x 160 at
//   frame 30 on y 90 (its handles (0, 0) (1, 1) are a straight line): at 0.5 s the centre is at
//   x 48, at 1 s at x 160.
//   bodymovin-shapes (200 x 120, 25 fps): a #202020 background; a purple solid matted by a
//   30 x 30 square about (30, 30); a yellow star about (100, 30); a 60 x 20 bar about (160, 30)
//   filled with a gradient from red at x 130 to blue at x 190; a green ball whose centre eases
//   from (130, 85) at frame 0 to (170, 85) at frame 25 along a symmetric curve (x 150 at
//   0.5 s); a white triangle (30, 70) (50, 100) (10, 100); an orange square precomposition about
//   (75, 90) cut to a diamond by its mask; the text "TEXT" in DejaVu Sans at 18 pixels, cyan,
//   whose first letter an animator (index range 0..1) turns yellow, from (110, 117) on its
//   baseline: capitals rise 0.729 em = 13 pixels (rows 104..116), the T (advance 0.61 em = 11
//   pixels) has its stem about x 115.5 and the E's stem starts 1.8 pixels into its cell at 121.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

struct Rgb {
    int r, g, b;
};

// The frame at seconds as straight B, G, R, A, top row first; empty when the host failed.
std::vector<uint8_t> frame(const std::string& example, double seconds, int& width) {
    CodecScratch files;
    const std::string out = files.path("frame.png");
    const std::string folder = std::string(TOLVANE_EXAMPLES_DIR) + "/" + example;
    if (runHost(
            "frame " + quoted(folder) + " --time " + std::to_string(seconds) + " -o " + quoted(out),
            files) != 0) {
        return {};
    }
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = Tolvane::Core::PngImageReader::decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!image) return {};
    width = image->width;
    const size_t size = static_cast<size_t>(image->width) * image->height * 4;
    uint8_t* pixels = Tolvane::Core::TakeStraightBGRA(*image);
    if (pixels == nullptr) return {};
    std::vector<uint8_t> picture(pixels, pixels + size);
    std::free(pixels);
    return picture;
}

::testing::AssertionResult near(const std::vector<uint8_t>& picture, int width, int x, int y,
                                Rgb expected, int tolerance) {
    const uint8_t* p = picture.data() + (static_cast<size_t>(y) * width + x) * 4;
    const int actual[3] = {p[2], p[1], p[0]};
    const int wanted[3] = {expected.r, expected.g, expected.b};
    for (int c = 0; c < 3; ++c) {
        if (std::abs(actual[c] - wanted[c]) > tolerance || p[3] != 255) {
            return ::testing::AssertionFailure()
                   << "(" << x << ", " << y << ") is " << actual[0] << "," << actual[1] << ","
                   << actual[2] << "," << int(p[3]) << ", expected " << wanted[0] << ","
                   << wanted[1] << "," << wanted[2];
        }
    }
    return ::testing::AssertionSuccess();
}

struct Probe {
    int x, y;
    Rgb colour;
    int tolerance;
};

TEST(HostFrameBodymovin, ExamplesDrawWhatTheirFilesDescribe) {
    const Rgb kBlueBackground = {51, 102, 204};
    const Rgb kRed = {255, 0, 0};
    const Rgb kGreen = {0, 255, 0};
    const Rgb kGrey = {32, 32, 32};
    const Rgb kBall = {0, 204, 0};
    struct Case {
        const char* example;
        double seconds;
        std::vector<Probe> probes;
    } cases[] = {
        {"bodymovin-basic", 0.0, {{5, 5, kBlueBackground, 1}, {10, 90, kBlueBackground, 1}}},
        {"bodymovin-basic",
         0.5,
         {{30, 60, kRed, 1}, {100, 60, kGreen, 1}, {130, 60, kBlueBackground, 1}}},
        {"bodymovin-basic",
         1.0,
         {{120, 60, kRed, 1},
          {200, 60, kGreen, 1},
          {120, 120, {0, 0, 255}, 1},
          {200, 120, {255, 255, 255}, 1},
          {20, 90, kBlueBackground, 1}}},
        {"bodymovin-shapes",
         0.0,
         {{5, 5, kGrey, 1},
          {30, 30, {128, 0, 255}, 1},
          {10, 30, kGrey, 1},
          {100, 30, {255, 255, 0}, 1},
          {131, 30, {249, 0, 6}, 4},
          {188, 30, {6, 0, 249}, 4},
          {130, 85, kBall, 1},
          {30, 90, {255, 255, 255}, 1},
          {75, 90, {255, 136, 0}, 1},
          {58, 73, kGrey, 1},
          {115, 110, {255, 255, 0}, 1},
          {123, 110, {0, 255, 255}, 1},
          {115, 101, kGrey, 1},
          {115, 118, kGrey, 1},
          {106, 110, kGrey, 1}}},
        {"bodymovin-shapes", 0.5, {{150, 85, kBall, 1}, {130, 85, kGrey, 1}}},
        {"bodymovin-shapes", 1.0, {{170, 85, kBall, 1}, {150, 85, kGrey, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.example) + " at " + std::to_string(c.seconds));
        int width = 0;
        const std::vector<uint8_t> picture = frame(c.example, c.seconds, width);
        ASSERT_FALSE(picture.empty());
        for (const Probe& probe : c.probes) {
            EXPECT_TRUE(near(picture, width, probe.x, probe.y, probe.colour, probe.tolerance));
        }
    }
}

}  // namespace
