// The lens blur on OpenGL ES 3 (it sums rows in half-float textures): the blur map it shows, a
// uniform picture that stays uniform (up to the largest picture width), ramps that stay ramps,
// and a blur scale of 0 that shows the input.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Render/Effects/Blur/CameraBlur.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/GLTexture.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

void set(RenderEffect& effect, const char* key, const PropertyValue& value) {
    effect.streamGroup()->getKeyframeStreamByMatchName(key)->setDefaultValue(value);
}

void setNumber(RenderEffect& effect, const char* key, double value) {
    set(effect, key, PropertyValue(value, PropertyValue::kNumber));
}

// The lens blur at strength and quality (other settings their defaults) of a w x h input.
DrawnPicture Blurred(int w, int h, double strength, double quality,
                     const std::shared_ptr<GLTexture>& input) {
    GLTestTree tree(w, h);
    CameraBlur effect(&tree);
    setNumber(effect, "ZE_Camera_Blur-0002", strength);
    setNumber(effect, "ZE_Camera_Blur-0003", quality);
    return RunEffect(tree, effect, input, w, h);
}

// How many pixels of out, in the columns skip leaves, differ from expected(x, y) by more than
// one step; first names the first of them.
int CountOff(const DrawnPicture& out, const std::function<bool(int x)>& skip,
             const std::function<Rgba8(int, int)>& expected, std::string& first) {
    int off = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            if (skip(x) || PixelNear(out.at(x, y), expected(x, y), 1)) continue;
            if (off++ == 0) {
                first = std::to_string(x) + "," + std::to_string(y) + " got " +
                        ToString(out.at(x, y)) + " for " + ToString(expected(x, y));
            }
        }
    }
    return off;
}

}  // namespace

// Show with map type 2 (two halves), Center (500, 500) on a 4 x 1000 layer and Feather 250: the
// map is smoothstep(0.25, 0.75, y / 1000) grey: 0 on the top row, 128 on row 500, 255 at the
// bottom, opaque.
TEST_F(GLTest, LensBlurShowsItsTwoHalvesMap) {
    GLTestTree tree(4, 1000);
    CameraBlur effect(&tree);
    setNumber(effect, "ZE_Camera_Blur-0007", 2.0);
    setNumber(effect, "ZE_Camera_Blur-0006", 1.0);
    set(effect, "ZE_Camera_Blur-0010", PropertyValue(Vec2T<float>(500.0f, 500.0f), true));
    setNumber(effect, "ZE_Camera_Blur-0009", 250.0);
    const DrawnPicture out =
        RunEffect(tree, effect, MakePatch(4, 1000, {90, 60, 30, 255}), 4, 1000);
    ASSERT_TRUE(out.drawn);
    for (int y : {0, 100, 300, 500, 600, 999}) {
        const double t = std::clamp(((y + 0.5) / 1000.0 - 0.25) / 0.5, 0.0, 1.0);
        const double v = t * t * (3.0 - 2.0 * t);
        EXPECT_TRUE(PixelNear(out.at(1, y), ToRgba8(v, v, v, 1.0), 1)) << y;
    }
    EXPECT_TRUE(PixelNear(out.at(0, 0), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(out.at(3, 500), {128, 128, 128, 255}, 1));
}

// Without a map every pixel gets the full strength: a uniform, half-transparent picture stays
// as it is. A focal
// distance of 100 (the blur scale |1 - 1| = 0) shows the input, pixel for pixel, upright whichever
// way it was stored.
TEST_F(GLTest, LensBlurKeepsUniformPicturesAndShowsTheInputAtScaleZero) {
    constexpr int w = 48;
    constexpr int h = 32;
    const auto pattern = [](int x, int y) {
        return Rgba8{static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 7), 120,
                     static_cast<uint8_t>(x < 24 ? 255 : 90)};
    };
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown);
        GLTestTree tree(w, h);
        CameraBlur uniform(&tree);
        const Rgba8 colour{100, 150, 200, 160};
        DrawnPicture out = RunEffect(tree, uniform, MakePatch(w, h, colour, upsideDown), w, h);
        ASSERT_TRUE(out.drawn);
        for (int y : {0, 16, 31}) {
            for (int x : {20, 24, 28}) {
                EXPECT_TRUE(PixelNear(out.at(x, y), colour, 2)) << x << "," << y;
            }
        }
        CameraBlur sharp(&tree);
        setNumber(sharp, "ZE_Camera_Blur-0014", 100.0);
        out = RunEffect(tree, sharp, MakePicture(w, h, pattern, upsideDown), w, h);
        ASSERT_TRUE(out.drawn);
        for (int y = 0; y < h; y += 5) {
            for (int x = 0; x < w; x += 5) {
                EXPECT_TRUE(PixelNear(out.at(x, y), pattern(x, y), 0)) << x << "," << y;
            }
        }
    }
}

// A uniform picture stays uniform up to its left and right borders (a row's weight counts only
// the texels its sums cover), opaque or translucent of a colour that is no primary; and an opaque
// square over transparency (black or white transparent pixels) blurs into its own colour at a
// lower alpha, with no dark or bright fringe.
TEST_F(GLTest, LensBlurAveragesColourByAlphaUpToTheBorders) {
    constexpr int w = 48;
    constexpr int h = 32;
    for (const Rgba8 colour : {Rgba8{90, 160, 220, 255}, Rgba8{200, 100, 50, 128}}) {
        SCOPED_TRACE(ToString(colour));
        GLTestTree tree(w, h);
        CameraBlur effect(&tree);
        const DrawnPicture out = RunEffect(tree, effect, MakePatch(w, h, colour), w, h);
        ASSERT_TRUE(out.drawn);
        for (int y : {0, h / 2, h - 1}) {
            for (int x = 0; x < w; ++x) {
                EXPECT_TRUE(PixelNear(out.at(x, y), colour, 2))
                    << x << "," << y << " got " << ToString(out.at(x, y));
            }
        }
    }
    const Rgba8 grey{128, 128, 128, 255};
    for (const Rgba8 clear : {Rgba8{0, 0, 0, 0}, Rgba8{255, 255, 255, 0}}) {
        SCOPED_TRACE(ToString(clear));
        GLTestTree tree(w, h);
        CameraBlur effect(&tree);
        const auto square = [&](int x, int y) {
            return x >= 16 && x < 32 && y >= 8 && y < 24 ? grey : clear;
        };
        const DrawnPicture out = RunEffect(tree, effect, MakePicture(w, h, square), w, h);
        ASSERT_TRUE(out.drawn);
        EXPECT_GT(CheckFringeFree(out, grey), 0);
    }
}

// A uniform half-transparent picture stays uniform (within one step, every pixel) on pictures
// wider than 1024 and 2048 texels of scan, up to the largest width: the scan passes find their
// columns with gl_FragCoord, whose medium-precision arithmetic runs in half floats on llvmpipe
// (1025.5 floors to 1026 there), and read the sums unfiltered. The input (read with its own
// linear filters) keeps its filters.
TEST_F(GLTest, LensBlurKeepsWideUniformPicturesUniform) {
    constexpr int h = 40;
    const Rgba8 colour{200, 100, 50, 128};
    const struct {
        int width;
        int strength;
        int quality;
    } cases[] = {{1100, 10, 1}, {1200, 5, 1},  {2400, 10, 2},
                 {3300, 20, 3}, {4100, 64, 4}, {16384, 10, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " wide, strength " << c.strength << ", quality " << c.quality);
        const std::shared_ptr<GLTexture> input = MakePicture(
            c.width, h, [&](int, int) { return colour; }, false, true);
        const std::array<int, 2> filters = TextureFilters(*input);
        const DrawnPicture out = Blurred(c.width, h, c.strength, c.quality, input);
        ASSERT_TRUE(out.drawn);
        std::string first;
        EXPECT_EQ(CountOff(
                      out, [](int) { return false; }, [&](int, int) { return colour; }, first),
                  0)
            << "first " << first;
        EXPECT_EQ(TextureFilters(*input), filters);
    }
}

// Opaque sawtooth ramps 2400 pixels wide, red up and green down by two steps a column, each
// tooth 120 columns: a symmetric kernel's mean of a ramp is the ramp's value at the kernel's
// centre, so the teeth keep their slope (within one step) wherever the kernel lies within one
// tooth, past 1024 and 2048 columns too. The sums cross blocks everywhere; at qualities 2 and 4
// the scan samples the ramp between columns. The kernel's centre lies half a scan texel (step / 2
// pixels) right of the pixel: a row's sum runs from one read on the inclusive row sums to
// another, and such a read at a texel's centre counts that whole texel.
TEST_F(GLTest, LensBlurKeepsWideRamps) {
    constexpr int w = 2400;
    constexpr int h = 8;
    constexpr int tooth = 120;
    const auto ramp = [](int x, int) {
        return Rgba8{static_cast<uint8_t>(2 * (x % tooth) + 10),
                     static_cast<uint8_t>(250 - 2 * (x % tooth)), 90, 255};
    };
    for (const auto& [strength, quality] : {std::pair{10, 1}, std::pair{25, 2}, std::pair{40, 4}}) {
        SCOPED_TRACE(testing::Message() << "strength " << strength << ", quality " << quality);
        const DrawnPicture out =
            Blurred(w, h, strength, quality, MakePicture(w, h, ramp, false, true));
        ASSERT_TRUE(out.drawn);
        const int reach = strength + quality + 2;
        const auto centred = [&](int x, int) {
            const double t = x % tooth + quality / 2.0;
            return ToRgba8((2.0 * t + 10.0) / 255.0, (250.0 - 2.0 * t) / 255.0, 90.0 / 255.0, 1.0);
        };
        std::string first;
        EXPECT_EQ(CountOff(
                      out, [&](int x) { return x % tooth < reach || x % tooth >= tooth - reach; },
                      centred, first),
                  0)
            << "first " << first;
    }
}

// A ramp down the picture (two steps a row, blue up and red down) stays a ramp (within one step)
// at every quality, whichever way up the input is stored: the kernel is symmetric about its
// row, and the scan's rows, sampled from the grid of the quality's step, lie where that grid puts
// them; a row or half a grid row off shows. Strength 40 gives full blur (a radius of 10 scan
// texels or more) at every quality.
TEST_F(GLTest, LensBlurKeepsTallRampsEitherWayUp) {
    constexpr int w = 8;
    constexpr int h = 120;
    constexpr int strength = 40;
    const auto ramp = [](int, int y) {
        return Rgba8{static_cast<uint8_t>(250 - 2 * y), 60, static_cast<uint8_t>(2 * y + 8), 255};
    };
    for (bool upsideDown : {false, true}) {
        for (int quality = 1; quality <= 4; ++quality) {
            SCOPED_TRACE(testing::Message()
                         << "quality " << quality << ", upside down " << upsideDown);
            const DrawnPicture out =
                Blurred(w, h, strength, quality, MakePicture(w, h, ramp, upsideDown, true));
            ASSERT_TRUE(out.drawn);
            int off = 0;
            std::string first;
            for (int y = strength + 4; y < h - strength - 4; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (PixelNear(out.at(x, y), ramp(x, y), 1)) continue;
                    if (off++ == 0) {
                        first = std::to_string(x) + "," + std::to_string(y) + " got " +
                                ToString(out.at(x, y));
                    }
                }
            }
            EXPECT_EQ(off, 0) << "first " << first;
        }
    }
}

TEST(LensBlurTemplate, BlursTheFrameOfAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_Camera_Blur"));
}
