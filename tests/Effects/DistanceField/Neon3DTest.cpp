// The 3D neon effect on OpenGL ES 3 (GLSL ES 3.00 and half-float fields), drawn on a test tree
// without a composition camera: the default camera sits at f = (w / 2) / tan(19.8 degrees) in
// front of the layer centre, so a ray through a pixel centre at (dx, dy) from the layer centre
// meets the plane z = 0 at (dx, dy) and the centre pixel's ray runs straight down the z axis.
//
// The pictures are discs of pixels whose centres lie within a radius of a centre; Quality 1 and
// Smooth 0 keep the field exact at pixel centres: the disc of 63 x 63 with
// (x - 31)^2 + (y - 31)^2 < 100 has its centre pixel 10 pixels from the nearest transparent one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Render/Effects/DistanceField/Neon3DEffect.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const Rgba8 kClear{0, 0, 0, 0};
const Rgba8 kRedPixel{255, 0, 0, 255};
const Rgba8 kBluePixel{0, 0, 255, 255};

void setNumber(RenderEffect& effect, int key, double value) {
    char name[32];
    std::snprintf(name, sizeof(name), "ZE_3D_Neon-%04d", key);
    effect.streamGroup()->getKeyframeStreamByMatchName(name)->setDefaultValue(
        PropertyValue(value, PropertyValue::kNumber));
}

void setColour(RenderEffect& effect, int key, const ColorT<float>& colour) {
    char name[32];
    std::snprintf(name, sizeof(name), "ZE_3D_Neon-%04d", key);
    effect.streamGroup()->getKeyframeStreamByMatchName(name)->setDefaultValue(
        PropertyValue(colour));
}

// The 63 x 63 disc of radius 10 about pixel (31, 31); its top half (rows up to 31) red, the rest
// blue.
Rgba8 Disc(int x, int y) {
    const int dx = x - 31;
    const int dy = y - 31;
    if (dx * dx + dy * dy >= 100) return kClear;
    return y <= 31 ? kRedPixel : kBluePixel;
}

double Smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The glow alpha of the centre pixel's ray: it runs down the z axis from the camera, where the
// field is -10 everywhere along it, so the tube distance at height z is sqrt(100 + z^2) - width.
// Sphere tracing as the effect does it (up to 255 steps, stop within 1 pixel or past 10000).
double CentreGlow(double width, double glowSize, double glowOpacity) {
    const double focal = 31.5 / std::tan(19.8 * M_PI / 180.0);
    double travelled = 0.0;
    double nearest = 1e10;
    double core = 0.0;
    for (int step = 0; step < 255; ++step) {
        const double z = focal - travelled;
        const double h = std::sqrt(100.0 + z * z) - width;
        nearest = std::min(nearest, h);
        core += std::pow(0.001 / std::max(h, 1e-6), 0.55) * 5.0;
        travelled += h;
        if (h <= 1.0 || travelled >= 10000.0) break;
    }
    const double x = nearest / glowSize + 2.0;
    return std::clamp((4.0 / (x * x) + core * Smoothstep(1.0, 10.0, glowSize)) * glowOpacity, 0.0,
                      1.0);
}

struct DiscCase {
    const char* name;
    double width, glowSize, glowOpacity;
    int colorType, colorCount;
    bool upsideDown;
    int x, y;
    Rgba8 expected;
    // In 8-bit steps: the glow is exact; a tube's shading follows the field's finite differences.
    int tolerance;
};

}  // namespace

class Neon3DTest : public GLTest {};

// One copy, Color 1 red and Color 2 green. Rays that pass the tube show the glow of the formula
// in Color 1; a ray over the outline (row 31: column 40 is 1 pixel inside, 41 one outside) meets
// the tube head on and shows Color 1 mixed halfway to white at Glow Size 50; with the layer's own
// colour the tube takes the colour of the nearest opaque pixel, red above and blue below, for an
// upright and an upside-down picture alike. Color Count 0 reads as 1, so the cycle and random
// types take Color 1; a gradient over one copy takes Color 1 as well.
TEST_F(Neon3DTest, TubesAndGlowFollowTheirFormula) {
    const auto glow = [](double width, double size, double opacity) {
        return ToRgba8(1, 0, 0, CentreGlow(width, size, opacity));
    };
    const Rgba8 whitened{255, 128, 128, 255};
    const DiscCase cases[] = {
        {"glow without core", 8, 1, 100, 1, 1, false, 31, 31, glow(8, 1, 1), 2},
        {"glow with core", 6, 20, 50, 1, 1, false, 31, 31, glow(6, 20, 0.5), 2},
        {"glow opacity 0", 6, 20, 0, 1, 1, false, 31, 31, kClear, 0},
        {"far corner, opacity 0", 4, 30, 0, 1, 1, false, 2, 2, kClear, 0},
        {"tube inside the outline", 4, 50, 30, 1, 1, false, 40, 31, whitened, 12},
        {"tube outside the outline", 4, 50, 30, 1, 1, true, 41, 31, whitened, 12},
        {"layer colour above", 3, 0, 30, 4, 1, false, 31, 22, kRedPixel, 2},
        {"layer colour below", 3, 0, 30, 4, 1, false, 31, 40, kBluePixel, 2},
        {"layer colour above, upside down", 3, 0, 30, 4, 1, true, 31, 22, kRedPixel, 2},
        {"layer colour below, upside down", 3, 0, 30, 4, 1, true, 31, 40, kBluePixel, 2},
        {"cycle of no colours", 4, 0, 30, 1, 0, false, 40, 31, kRedPixel, 2},
        {"random of no colours", 4, 0, 30, 2, 0, false, 40, 31, kRedPixel, 2},
        {"gradient over one copy", 4, 0, 30, 3, 2, false, 40, 31, kRedPixel, 2},
    };
    for (const DiscCase& c : cases) {
        SCOPED_TRACE(c.name);
        GLTestTree tree(63, 63);
        Neon3DEffect effect(&tree);
        setNumber(effect, 2, c.width);
        setNumber(effect, 4, 0);
        setNumber(effect, 5, 1);
        setNumber(effect, 8, c.glowSize);
        setNumber(effect, 9, c.glowOpacity);
        setNumber(effect, 12, c.colorType);
        setNumber(effect, 13, c.colorCount);
        setColour(effect, 14, ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f));
        setColour(effect, 15, ColorT<float>(0.0f, 1.0f, 0.0f, 1.0f));
        const DrawnPicture out =
            RunEffect(tree, effect, MakePicture(63, 63, Disc, c.upsideDown), 63, 63);
        ASSERT_TRUE(out.drawn);
        EXPECT_TRUE(PixelNear(out.at(c.x, c.y), c.expected, c.tolerance))
            << "got " << ToString(out.at(c.x, c.y)) << " want " << ToString(c.expected);
    }
}

// With the defaults (Quality 4, Smooth 2, one white-blue copy) a disc centred on the layer gives
// a picture symmetric about both middle lines, the tube over the outline fully opaque and the
// background corners only faintly lit by the glow. A transparent picture has no outline: nothing
// is drawn anywhere, however bright the glow.
TEST_F(Neon3DTest, DefaultsDrawASymmetricTubeAndNothingWithoutAShape) {
    GLTestTree tree(64, 64);
    Neon3DEffect effect(&tree);
    auto disc = MakePicture(64, 64, [](int x, int y) {
        const double dx = x + 0.5 - 32.0;
        const double dy = y + 0.5 - 32.0;
        return dx * dx + dy * dy < 16.0 * 16.0 ? Rgba8{255, 255, 255, 255} : kClear;
    });
    const DrawnPicture out = RunEffect(tree, effect, disc, 64, 64);
    ASSERT_TRUE(out.drawn);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            ASSERT_TRUE(PixelNear(out.at(x, y), out.at(63 - x, y), 6)) << x << "," << y;
            ASSERT_TRUE(PixelNear(out.at(x, y), out.at(x, 63 - y), 6)) << x << "," << y;
        }
    }
    EXPECT_EQ(out.at(32 + 16, 32)[3], 255);
    EXPECT_EQ(out.at(32, 32 - 16)[3], 255);
    EXPECT_LT(out.at(0, 0)[3], 64);

    setNumber(effect, 8, 100);
    setNumber(effect, 9, 100);
    const DrawnPicture empty = RunEffect(tree, effect, MakePatch(64, 64, kClear), 64, 64);
    ASSERT_TRUE(empty.drawn);
    for (const Rgba8& pixel : empty.pixels) ASSERT_EQ(pixel[3], 0) << ToString(pixel);
}

// Copies of a disc of radius 3 stepping 12 pixels right from 114 pixels left of centre, with no
// glow: copy 19 lies at +114, copy 20 would lie at +126. Z Copies 25 draws 20 copies, the same
// picture as 20: the right edge of copy 19's tube (3.5 pixels right of its centre) is lit, where
// copy 20's left edge would be stays clear.
TEST_F(Neon3DTest, ZCopiesAboveTwentyDrawTwenty) {
    DrawnPicture pictures[2];
    for (int i = 0; i < 2; ++i) {
        GLTestTree tree(256, 32);
        Neon3DEffect effect(&tree);
        for (auto [key, value] : {std::pair{2, 1.5},
                                  {3, i == 0 ? 20.0 : 25.0},
                                  {4, 0.0},
                                  {5, 1.0},
                                  {9, 0.0},
                                  {25, -114.0},
                                  {35, 12.0},
                                  {37, 0.0}}) {
            setNumber(effect, key, value);
        }
        auto disc = MakePicture(256, 32, [](int x, int y) {
            const double dx = x + 0.5 - 128.0;
            const double dy = y + 0.5 - 16.0;
            return dx * dx + dy * dy < 9.0 ? Rgba8{255, 255, 255, 255} : kClear;
        });
        pictures[i] = RunEffect(tree, effect, disc, 256, 32);
        ASSERT_TRUE(pictures[i].drawn);
        EXPECT_EQ(pictures[i].at(128 + 117, 16)[3], 255) << i;
        EXPECT_EQ(pictures[i].at(128 + 122, 16)[3], 0) << i;
    }
    EXPECT_EQ(pictures[0].pixels, pictures[1].pixels);
}
