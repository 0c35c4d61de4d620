#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "RenderPlatforms/Linux/Services/Export/BackgroundUnderlay.h"
#include "RenderPlatforms/Linux/Services/Export/FrameFinish.h"

using namespace Tolvane::Core;

namespace {
using Pixel = std::array<uint8_t, 4>;
}  // namespace

// Each case: a background, a straight RGBA pixel, and the result worked out by hand from
// alpha = s.a + c.a (1 - s.a), colour = (1 - w) c + w s with w = s.a / alpha, times 255 rounded.
TEST(BackgroundUnderlay, PixelsLaidOverTheColour) {
    const ColorT<float> grey(32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1.0f);
    const ColorT<float> none(0.0f, 0.0f, 0.0f, 0.0f);
    const ColorT<float> halfRed(1.0f, 0.0f, 0.0f, 0.5f);
    struct Case {
        const char* what;
        ColorT<float> background;
        Pixel pixel, expected;
    };
    const Case cases[] = {
        {"opaque pixel hides the colour", grey, {255, 0, 0, 255}, {255, 0, 0, 255}},
        {"transparent pixel shows the colour", grey, {200, 100, 50, 0}, {32, 32, 32, 255}},
        // 255 * 128/255 + 32 * 127/255 = 143.94
        {"half-covering white", grey, {255, 255, 255, 128}, {144, 144, 144, 255}},
        // a = 0.2: 32 * 0.8 = 25.6, 100 * 0.2 + 25.6 = 45.6, 200 * 0.2 + 25.6 = 65.6
        {"a fifth of a colour", grey, {0, 100, 200, 51}, {26, 46, 66, 255}},
        {"nothing over nothing is transparent black", none, {10, 20, 30, 0}, {0, 0, 0, 0}},
        {"a pixel over nothing keeps its colour", none, {10, 20, 30, 100}, {10, 20, 30, 100}},
        // alpha = 0.6 + 0.5 * 0.4 = 0.8, w = 0.75: red 0.25 * 255 = 63.75, blue 191.25
        {"over a half-transparent colour", halfRed, {0, 0, 255, 153}, {64, 0, 191, 204}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BackgroundUnderlay underlay(c.background);
        // The pixel in a row of 19 (more than one vector's width, and an odd count), every
        // pixel the same, and a guard pixel after the row that must stay.
        std::vector<uint8_t> src, dst(20 * 4, 0xEE);
        for (int i = 0; i < 19; ++i) src.insert(src.end(), c.pixel.begin(), c.pixel.end());
        underlay.composeRow(src.data(), dst.data(), 19);
        for (int i = 0; i < 19; ++i) {
            const Pixel got{dst[i * 4], dst[i * 4 + 1], dst[i * 4 + 2], dst[i * 4 + 3]};
            ASSERT_EQ(got, c.expected) << "pixel " << i;
        }
        EXPECT_EQ((Pixel{dst[76], dst[77], dst[78], dst[79]}), (Pixel{0xEE, 0xEE, 0xEE, 0xEE}));
    }
}

// A row over which nothing was drawn is the colour itself, or transparent black without one.
TEST(BackgroundUnderlay, FilledRowIsTheColour) {
    struct Case {
        ColorT<float> background;
        Pixel expected;
    };
    const Case cases[] = {
        {ColorT<float>(32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1.0f), {32, 32, 32, 255}},
        {ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f), {0, 0, 0, 0}},
        {ColorT<float>(1.0f, 0.0f, 0.0f, 0.5f), {255, 0, 0, 128}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dst(3 * 4, 0xEE);
        BackgroundUnderlay(c.background).fillRow(dst.data(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ((Pixel{dst[i * 4], dst[i * 4 + 1], dst[i * 4 + 2], dst[i * 4 + 3]}),
                      c.expected);
        }
    }
}

// Over an opaque colour every pair of a level and an alpha gives the nearest whole level of
// s a / 255 + c (255 - a) / 255 (halves rounded up), in the vector part of a row and its tail.
TEST(BackgroundUnderlay, OpaqueColourRoundsEveryLevelAndAlpha) {
    const uint8_t c[3] = {32, 200, 255};
    const BackgroundUnderlay underlay(ColorT<float>(32 / 255.0f, 200 / 255.0f, 1.0f, 1.0f));
    // 256 alphas x 256 levels, one row per alpha, with 3 pixels more than a multiple of four.
    const int width = 259;
    std::vector<uint8_t> src(size_t(width) * 4), dst(src.size());
    for (int a = 0; a < 256; ++a) {
        for (int x = 0; x < width; ++x) {
            const int s = x % 256;
            src[size_t(x) * 4 + 0] = uint8_t(s);
            src[size_t(x) * 4 + 1] = uint8_t(255 - s);
            src[size_t(x) * 4 + 2] = uint8_t(s ^ 0x5A);
            src[size_t(x) * 4 + 3] = uint8_t(a);
        }
        underlay.composeRow(src.data(), dst.data(), width);
        for (int x = 0; x < width; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                const int v = src[size_t(x) * 4 + ch] * a + c[ch] * (255 - a);
                ASSERT_EQ(dst[size_t(x) * 4 + ch], (2 * v + 255) / 510)
                    << "alpha " << a << " pixel " << x << " channel " << ch;
            }
            ASSERT_EQ(dst[size_t(x) * 4 + 3], 255);
        }
    }
}

// Opaque pixels in runs of four are kept as they are: a run with one translucent pixel in it is
// blended whole, every pixel as the formula says, wherever in the run that pixel falls.
TEST(BackgroundUnderlay, OpaqueRunsAndRunsWithATranslucentPixel) {
    const uint8_t c[3] = {32, 200, 255};
    const BackgroundUnderlay underlay(ColorT<float>(32 / 255.0f, 200 / 255.0f, 1.0f, 1.0f));
    const int width = 23;
    for (int translucent = 0; translucent < 5; ++translucent) {
        std::vector<uint8_t> src(size_t(width) * 4), dst(src.size());
        for (int x = 0; x < width; ++x) {
            src[size_t(x) * 4 + 0] = uint8_t(x * 11);
            src[size_t(x) * 4 + 1] = uint8_t(255 - x * 7);
            src[size_t(x) * 4 + 2] = uint8_t(x * 3);
            // One pixel in every run of five is translucent, so runs of four mix both kinds.
            src[size_t(x) * 4 + 3] = x % 5 == translucent ? uint8_t(100) : uint8_t(255);
        }
        underlay.composeRow(src.data(), dst.data(), width);
        for (int x = 0; x < width; ++x) {
            const int a = src[size_t(x) * 4 + 3];
            for (int ch = 0; ch < 3; ++ch) {
                const int v = src[size_t(x) * 4 + ch] * a + c[ch] * (255 - a);
                ASSERT_EQ(dst[size_t(x) * 4 + ch], (2 * v + 255) / 510)
                    << "translucent " << translucent << " pixel " << x << " channel " << ch;
            }
            ASSERT_EQ(dst[size_t(x) * 4 + 3], 255);
        }
    }
}

// The export's encoder thread finishes a picture read from GL in place: rows turned top first
// when they came bottom first (an odd height keeps its middle row), each laid over the
// background; a picture with nothing pending is left as it is.
TEST(FrameFinish, TurnsRowsAndLaysTheBackgroundUnder) {
    const BackgroundUnderlay grey(ColorT<float>(32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1.0f));
    struct Case {
        int height;
        bool bottomFirst;
        bool pending;
    };
    const Case cases[] = {
        {1, true, true}, {2, true, true}, {5, true, true}, {4, false, true}, {3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows, bottom first " << c.bottomFirst
                                        << ", pending " << c.pending);
        // Three pixels a row: the rows are spaced wider than they are (stride > width * 4).
        PixelBuffer picture;
        ASSERT_TRUE(picture.allocate(3, c.height, PixelFormat::RGBA));
        const auto source = [](int y) { return Pixel{uint8_t(40 * y), 200, 10, 128}; };
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < 3; ++x) std::copy_n(source(y).begin(), 4, picture.row(y) + x * 4);
        }
        FrameFinish finish;
        finish.pending = c.pending;
        finish.bottomFirst = c.bottomFirst;
        finish.underlay = grey;
        std::vector<uint8_t> scratch;
        finish.apply(picture, scratch);
        EXPECT_FALSE(finish.pending);
        for (int y = 0; y < c.height; ++y) {
            const Pixel from = source(c.pending && c.bottomFirst ? c.height - 1 - y : y);
            Pixel expected = from;
            if (c.pending) grey.composeRow(from.data(), expected.data(), 1);
            for (int x = 0; x < 3; ++x) {
                const uint8_t* p = picture.row(y) + x * 4;
                ASSERT_EQ((Pixel{p[0], p[1], p[2], p[3]}), expected) << "row " << y;
            }
        }
    }
}
