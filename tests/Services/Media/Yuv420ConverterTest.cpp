#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "RenderPlatforms/Linux/Services/Media/Yuv420Converter.h"

using namespace Tolvane::Core;

namespace {
// Planes with padded rows, so strides are honoured.
struct Yuv {
    Yuv(int width, int height)
        : w(width),
          h(height),
          y(size_t(width + 8) * height, 0xEE),
          u(size_t(width / 2 + 8) * (height / 2), 0xEE),
          v(u.size(), 0xEE) {}
    Yuv420Converter::Planes planes() {
        return {{y.data(), u.data(), v.data()}, {w + 8, w / 2 + 8, w / 2 + 8}};
    }
    int luma(int x, int row) const { return y[size_t(row) * (w + 8) + x]; }
    int cb(int x, int row) const { return u[size_t(row) * (w / 2 + 8) + x]; }
    int cr(int x, int row) const { return v[size_t(row) * (w / 2 + 8) + x]; }
    int w, h;
    std::vector<uint8_t> y, u, v;
};

// A picture of `width` x `height` RGBA pixels with `pad` unused bytes after each row.
std::vector<uint8_t> filled(int width, int height, int pad, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> p(size_t(width * 4 + pad) * height, 0x55);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            uint8_t* q = &p[size_t(row) * (width * 4 + pad) + x * 4];
            q[0] = r;
            q[1] = g;
            q[2] = b;
            q[3] = 255;
        }
    }
    return p;
}
}  // namespace

// BT.601 limited range by hand: Y = 16 + 219 (0.299 R + 0.587 G + 0.114 B) / 255,
// Cb = 128 + 224 (B - Y') / (1.772 * 255), Cr = 128 + 224 (R - Y') / (1.402 * 255).
TEST(Yuv420Converter, ColoursTakeTheirLimitedRangeLevels) {
    struct Case {
        uint8_t r, g, b;
        int y, cb, cr;
    } cases[] = {
        {0, 0, 0, 16, 128, 128},     {255, 255, 255, 235, 128, 128}, {128, 128, 128, 126, 128, 128},
        {255, 0, 0, 81, 90, 240},    {0, 255, 0, 145, 54, 34},       {0, 0, 255, 41, 240, 110},
        {255, 128, 0, 146, 53, 193},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        for (PixelFormat format : {PixelFormat::RGBA, PixelFormat::BGRA}) {
            const bool bgra = format == PixelFormat::BGRA;
            auto pixels = filled(6, 4, 12, bgra ? c.b : c.r, c.g, bgra ? c.r : c.b);
            Yuv out(6, 4);
            ASSERT_TRUE(
                Yuv420Converter::convert(pixels.data(), 6 * 4 + 12, 6, 4, format, out.planes()));
            EXPECT_EQ(out.luma(5, 3), c.y);
            EXPECT_EQ(out.cb(2, 1), c.cb);
            EXPECT_EQ(out.cr(2, 1), c.cr);
            // The padding of the planes is left alone.
            EXPECT_EQ(out.luma(6, 3), 0xEE);
            EXPECT_EQ(out.cb(3, 1), 0xEE);
        }
    }
}

// Each chroma sample is the mean of its 2 x 2 block; luma stays per pixel.
TEST(Yuv420Converter, ChromaIsTheMeanOfItsBlock) {
    // A red and a blue pixel over a white and a black one.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};
    Yuv out(2, 2);
    ASSERT_TRUE(Yuv420Converter::convert(pixels, 8, 2, 2, PixelFormat::RGBA, out.planes()));
    EXPECT_EQ(out.luma(0, 0), 81);
    EXPECT_EQ(out.luma(1, 0), 41);
    EXPECT_EQ(out.luma(0, 1), 235);
    EXPECT_EQ(out.luma(1, 1), 16);
    // Mean colour (127.5, 63.75, 127.5): Cb = 128 + 0.439216 (127.5) - 0.148223 (127.5)
    // - 0.290993 (63.75) = 146.55, Cr = 128 + 0.439216 (127.5) - 0.367788 (63.75)
    // - 0.071427 (127.5) = 151.46.
    EXPECT_EQ(out.cb(0, 0), 147);
    EXPECT_EQ(out.cr(0, 0), 151);
}

TEST(Yuv420Converter, RefusesOddSizesAndShortRows) {
    std::vector<uint8_t> pixels(64 * 4, 0);
    Yuv out(4, 4);
    const auto planes = out.planes();
    EXPECT_FALSE(Yuv420Converter::convert(pixels.data(), 12, 3, 2, PixelFormat::RGBA, planes));
    EXPECT_FALSE(Yuv420Converter::convert(pixels.data(), 16, 4, 3, PixelFormat::RGBA, planes));
    EXPECT_FALSE(Yuv420Converter::convert(pixels.data(), 15, 4, 2, PixelFormat::RGBA, planes));
    EXPECT_FALSE(Yuv420Converter::convert(pixels.data(), 16, 0, 2, PixelFormat::RGBA, planes));
    EXPECT_FALSE(Yuv420Converter::convert(nullptr, 16, 4, 2, PixelFormat::RGBA, planes));
    EXPECT_EQ(out.luma(0, 0), 0xEE);
}

namespace {
// Converts with the library's scaler as the encoder set it up before: BT.601, limited range.
Yuv scalerConversion(const std::vector<uint8_t>& pixels, int w, int h) {
    Yuv out(w, h);
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                     nullptr, nullptr, nullptr);
    if (sws == nullptr) return out;
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(sws, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
    const auto planes = out.planes();
    const uint8_t* src[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {w * 4, 0, 0, 0};
    sws_scale(sws, src, srcStride, 0, h, planes.data, planes.stride);
    sws_freeContext(sws);
    return out;
}
}  // namespace

// The library's scaler, asked for the same conversion, gives the same luma within one level on
// any picture, and the same chroma within one level where colour changes smoothly (it places
// chroma samples differently, which shows only at sharp colour edges).
TEST(Yuv420Converter, AgreesWithTheGeneralScaler) {
    const int w = 64, h = 32;
    std::vector<uint8_t> noise(size_t(w) * h * 4), smooth(noise.size());
    srand(7);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = i % 4 == 3 ? 255 : uint8_t(rand());
    for (int row = 0; row < h; ++row) {
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &smooth[(size_t(row) * w + x) * 4];
            q[0] = uint8_t(x * 4);
            q[1] = uint8_t(row * 2 + x);
            q[2] = uint8_t(255 - row * 8);
            q[3] = 255;
        }
    }
    for (const auto* pixels : {&noise, &smooth}) {
        Yuv ours(w, h);
        ASSERT_TRUE(Yuv420Converter::convert(pixels->data(), w * 4, w, h, PixelFormat::RGBA,
                                             ours.planes()));
        const Yuv theirs = scalerConversion(*pixels, w, h);
        int worstLuma = 0, worstChroma = 0;
        for (int row = 0; row < h; ++row) {
            for (int x = 0; x < w; ++x) {
                worstLuma = std::max(worstLuma, std::abs(ours.luma(x, row) - theirs.luma(x, row)));
            }
        }
        for (int row = 0; row < h / 2; ++row) {
            for (int x = 0; x < w / 2; ++x) {
                worstChroma = std::max({worstChroma, std::abs(ours.cb(x, row) - theirs.cb(x, row)),
                                        std::abs(ours.cr(x, row) - theirs.cr(x, row))});
            }
        }
        EXPECT_LE(worstLuma, 1);
        if (pixels == &smooth) {
            EXPECT_LE(worstChroma, 1);
        }
    }
}
