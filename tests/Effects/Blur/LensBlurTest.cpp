// The lens blur on OpenGL ES 3 (it sums rows in half-float textures): the blur map it shows, a
// uniform picture that stays uniform, and a blur scale of 0 that shows the input.
#include <gtest/gtest.h>

#include <memory>

#include "Render/Effects/Blur/CameraBlur.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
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

TEST(LensBlurTemplate, BlursTheFrameOfAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_Camera_Blur"));
}
