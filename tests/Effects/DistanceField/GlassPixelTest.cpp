// Glass on OpenGL ES 2 and 3. The grain samples the picture at random offsets, so the pictures
// here are uniform where grain is on (any offset reads the same colour) or the grain is off
// (Noise Opacity 0); the expected colours follow the looks' formulas: luma tint
// clamp(rgb * (1 + (tint - 0.5) * 1.5)), premultiplied output, the map mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Render/Effects/DistanceField/GlassEffect.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

void setGlass(RenderEffect& effect, int key, const PropertyValue& value) {
    char name[32];
    std::snprintf(name, sizeof(name), "ZE_Glass-%04d", key);
    effect.streamGroup()->getKeyframeStreamByMatchName(name)->setDefaultValue(value);
}

void setGlass(RenderEffect& effect, int key, double value) {
    setGlass(effect, key, PropertyValue(value, PropertyValue::kNumber));
}

}  // namespace

class GlassPixelTest : public GLTest {};

// Grey 100 (opaque or half transparent, stored either way up). Every look with its grain off,
// or on over a uniform picture, gives the picture tinted (acrylic and grain-only) or as it is
// (frosted: every bent ray reads the same colour; a Glass Map naming no layer: no glass).
// Blur Strength 5 is the grain-only look, and 9 is taken as 5.
TEST_F(GlassPixelTest, LooksOfAUniformPicture) {
    const struct {
        const char* name;
        int type, blurStrength;
        double tint, noise;
        uint8_t alpha;
        bool upsideDown;
        const char* map;
        double factor;
    } cases[] = {
        {"grain only, brighter", 1, 5, 100, 0, 255, false, "", 1.75},
        {"grain only, half transparent", 1, 5, 0, 0, 128, true, "", 0.25},
        {"grain only, strength out of range", 1, 9, 100, 0, 255, true, "", 1.75},
        {"grain on a uniform picture", 1, 5, 50, 100, 255, false, "", 1.0},
        {"acrylic, blurred", 1, 1, 0, 0, 255, true, "", 0.25},
        {"acrylic, strength 4", 1, 4, 100, 100, 255, false, "", 1.75},
        {"missing map", 1, 5, 100, 0, 255, false, "no such layer", 1.0},
        {"frosted", 2, 1, 100, 100, 255, true, "", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GLTestTree tree(40, 30);
        GlassEffect effect(&tree);
        setGlass(effect, 2, c.type);
        setGlass(effect, 4, c.blurStrength);
        setGlass(effect, 5, c.tint);
        setGlass(effect, 7, c.noise);
        setGlass(effect, 3, PropertyValue(std::string(c.map)));
        const DrawnPicture out = RunEffect(
            tree, effect, MakePatch(40, 30, {100, 100, 100, c.alpha}, c.upsideDown), 40, 30);
        ASSERT_TRUE(out.drawn);
        const double a = c.alpha / 255.0;
        const double grey = std::min(100 / 255.0 * c.factor, 1.0) * a;
        for (auto [x, y] : {std::pair{0, 0}, {20, 15}, {39, 29}, {5, 25}}) {
            EXPECT_TRUE(PixelNear(out.at(x, y), ToRgba8(grey, grey, grey, a), 2))
                << x << "," << y << " " << ToString(out.at(x, y));
        }
    }
}

// The acrylic look blurs a downscaled copy: a sharp edge between black and white comes out
// softened in the middle of the layer, and stays untouched where the map shows no glass.
TEST_F(GlassPixelTest, AcrylicSoftensEdges) {
    GLTestTree tree(80, 40);
    GlassEffect effect(&tree);
    setGlass(effect, 2, 1);
    setGlass(effect, 4, 4);
    setGlass(effect, 7, 0);
    auto picture = MakePicture(80, 40, [](int x, int) {
        return x < 40 ? Rgba8{0, 0, 0, 255} : Rgba8{255, 255, 255, 255};
    });
    const DrawnPicture out = RunEffect(tree, effect, picture, 80, 40);
    ASSERT_TRUE(out.drawn);
    EXPECT_GT(out.at(39, 20)[0], 20) << ToString(out.at(39, 20));
    EXPECT_LT(out.at(40, 20)[0], 235) << ToString(out.at(40, 20));
    EXPECT_TRUE(PixelNear(out.at(2, 20), Rgba8{0, 0, 0, 255}, 2));
    EXPECT_TRUE(PixelNear(out.at(77, 20), Rgba8{255, 255, 255, 255}, 2));
}

// Refraction with a small blob (3D Size 5 on 64 x 64): the corner ray misses it and shows the
// picture, or nothing with No Background; the centre ray hits it and keeps the picture's alpha.
TEST_F(GlassPixelTest, RefractionBackground) {
    for (bool noBackground : {false, true}) {
        SCOPED_TRACE(noBackground);
        GLTestTree tree(64, 64);
        GlassEffect effect(&tree);
        setGlass(effect, 2, 3);
        setGlass(effect, 20, 5);
        setGlass(effect, 42, noBackground ? 1 : 0);
        const Rgba8 colour{200, 80, 40, 255};
        const DrawnPicture out = RunEffect(tree, effect, MakePatch(64, 64, colour, true), 64, 64);
        ASSERT_TRUE(out.drawn);
        EXPECT_TRUE(PixelNear(out.at(0, 0), noBackground ? Rgba8{0, 0, 0, 0} : colour, 1))
            << ToString(out.at(0, 0));
        EXPECT_EQ(out.at(32, 32)[3], 255);
        EXPECT_FALSE(PixelNear(out.at(32, 32), colour, 4)) << ToString(out.at(32, 32));
    }
}
