#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "RenderPlatforms/Linux/Services/Media/Yuv420Converter.h"

using namespace Tolvane::Core;

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Planes of a converted picture, each row followed by `padding` bytes of 0xEE that the
// conversion must leave alone.
struct Planes {
    Planes(int width, int height, int padding)
        : strides{width + padding, width / 2 + padding, width / 2 + padding},
          y(size_t(strides[0]) * height, 0xEE),
          u(size_t(strides[1]) * (height / 2), 0xEE),
          v(size_t(strides[2]) * (height / 2), 0xEE),
          pointers{y.data(), u.data(), v.data()} {}
    int strides[3];
    std::vector<uint8_t> y, u, v;
    uint8_t* pointers[3];
};

// A width x height picture in the given byte order, rows `stride` bytes apart, alpha 77 and the
// row padding 0xAB; pixel (x, y) takes colour(x, y).
template <typename ColourOf>
std::vector<uint8_t> picture(int width, int height, int stride, PixelFormat format,
                             ColourOf colour) {
    std::vector<uint8_t> bytes(size_t(stride) * height, 0xAB);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            uint8_t* p = &bytes[size_t(y) * stride + size_t(x) * 4];
            p[0] = format == PixelFormat::RGBA ? c.r : c.b;
            p[1] = c.g;
            p[2] = format == PixelFormat::RGBA ? c.b : c.r;
            p[3] = 77;
        }
    }
    return bytes;
}

}  // namespace

// Flat colours, worked out by hand from the BT.601 limited-range matrix
// Y = 16 + 219/255 (0.299 R + 0.587 G + 0.114 B),
// U = 128 + 224/255 (-0.168736 R - 0.331264 G + 0.5 B),
// V = 128 + 224/255 (0.5 R - 0.418688 G - 0.081312 B), rounded to the nearest.
TEST(Yuv420Converter, FlatColoursInBothByteOrders) {
    struct Case {
        Rgb colour;
        int y, u, v;
    };
    const Case cases[] = {
        {{0, 0, 0}, 16, 128, 128},         // black
        {{255, 255, 255}, 235, 128, 128},  // white
        {{128, 128, 128}, 126, 128, 128},  // grey: 16 + 219 * 128 / 255 = 125.9
        {{255, 0, 0}, 81, 90, 240},        // red: 81.48, 90.20, 240
        {{0, 255, 0}, 145, 54, 34},        // green: 144.55, 53.80, 34.21
        {{0, 0, 255}, 41, 240, 110},       // blue: 40.97, 240, 109.79
        {{32, 32, 32}, 43, 128, 128},      // the export benchmark's background: 43.48
    };
    for (PixelFormat format : {PixelFormat::RGBA, PixelFormat::BGRA}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "colour " << int(c.colour.r) << "," << int(c.colour.g) << ","
                         << int(c.colour.b) << (format == PixelFormat::RGBA ? " RGBA" : " BGRA"));
            const auto pixels = picture(4, 2, 16, format, [&](int, int) { return c.colour; });
            Planes out(4, 2, 0);
            ASSERT_TRUE(Yuv420Converter::convert(pixels.data(), 16, 4, 2, format, out.pointers,
                                                 out.strides));
            EXPECT_EQ(out.y, std::vector<uint8_t>(8, uint8_t(c.y)));
            EXPECT_EQ(out.u, std::vector<uint8_t>(2, uint8_t(c.u)));
            EXPECT_EQ(out.v, std::vector<uint8_t>(2, uint8_t(c.v)));
        }
    }
}

// Luma follows every pixel; each chroma sample is the mean colour of its 2 x 2 block. Padding
// after the rows of the picture and of the planes is skipped and kept.
TEST(Yuv420Converter, ChromaFromTheMeanOfEachBlockAndPaddingKept) {
    // Block 0 (columns 0-1): red on the top row, black below, mean (127.5, 0, 0):
    // U = 128 - 224/255 * 0.168736 * 127.5 = 109.10, V = 128 + 224/255 * 0.5 * 127.5 = 184.
    // Block 1 (columns 2-3): white and black in a checkerboard, mean grey: U = V = 128.
    const Rgb red{255, 0, 0}, black{0, 0, 0}, white{255, 255, 255};
    const Rgb rows[2][4] = {{red, red, white, black}, {black, black, black, white}};
    const int stride = 4 * 4 + 12;
    const auto pixels =
        picture(4, 2, stride, PixelFormat::RGBA, [&](int x, int y) { return rows[y][x]; });
    Planes out(4, 2, 3);
    ASSERT_TRUE(Yuv420Converter::convert(pixels.data(), stride, 4, 2, PixelFormat::RGBA,
                                         out.pointers, out.strides));
    const std::vector<uint8_t> y = {81, 81, 235, 16,  0xEE, 0xEE, 0xEE,
                                    16, 16, 16,  235, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(out.y, y);
    EXPECT_EQ(out.u, (std::vector<uint8_t>{109, 128, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(out.v, (std::vector<uint8_t>{184, 128, 0xEE, 0xEE, 0xEE}));
}

// Rows of blocks land on their own chroma rows: a picture red above and blue below a line at
// row 2 of 4 gives a red chroma row over a blue one.
TEST(Yuv420Converter, EachPairOfRowsGivesOneChromaRow) {
    const auto pixels = picture(2, 4, 8, PixelFormat::BGRA, [](int, int y) {
        return y < 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
    });
    Planes out(2, 4, 0);
    ASSERT_TRUE(Yuv420Converter::convert(pixels.data(), 8, 2, 4, PixelFormat::BGRA, out.pointers,
                                         out.strides));
    EXPECT_EQ(out.y, (std::vector<uint8_t>{81, 81, 81, 81, 41, 41, 41, 41}));
    EXPECT_EQ(out.u, (std::vector<uint8_t>{90, 240}));
    EXPECT_EQ(out.v, (std::vector<uint8_t>{240, 110}));
}

// Sizes without whole 2 x 2 blocks, short strides and missing buffers are refused and nothing
// is written.
TEST(Yuv420Converter, RefusesUnusableInput) {
    const auto pixels = picture(4, 4, 16, PixelFormat::RGBA, [](int, int) { return Rgb{1, 2, 3}; });
    struct Case {
        const char* what;
        int width, height, stride, yStride, cStride;
        bool nullPixels, nullPlane;
    };
    const Case cases[] = {
        {"odd width", 3, 4, 16, 4, 2, false, false},
        {"odd height", 4, 3, 16, 4, 2, false, false},
        {"zero width", 0, 4, 16, 4, 2, false, false},
        {"negative height", 4, -2, 16, 4, 2, false, false},
        {"picture rows shorter than the width", 4, 4, 12, 4, 2, false, false},
        {"luma rows shorter than the width", 4, 4, 16, 3, 2, false, false},
        {"chroma rows shorter than half the width", 4, 4, 16, 4, 1, false, false},
        {"no picture", 4, 4, 16, 4, 2, true, false},
        {"no chroma plane", 4, 4, 16, 4, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Planes out(4, 4, 0);
        out.strides[0] = c.yStride;
        out.strides[1] = out.strides[2] = c.cStride;
        if (c.nullPlane) out.pointers[2] = nullptr;
        EXPECT_FALSE(Yuv420Converter::convert(c.nullPixels ? nullptr : pixels.data(), c.stride,
                                              c.width, c.height, PixelFormat::RGBA, out.pointers,
                                              out.strides));
        EXPECT_EQ(out.y, std::vector<uint8_t>(out.y.size(), 0xEE));
        EXPECT_EQ(out.u, std::vector<uint8_t>(out.u.size(), 0xEE));
    }
}
