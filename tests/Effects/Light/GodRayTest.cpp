// The god rays on OpenGL ES 3 (they sum rays in half-float textures): rays of a uniform white
// picture are white, a threshold that keeps nothing leaves the picture as it is.
#include <gtest/gtest.h>

#include "Render/Effects/Light/GodRayEffect.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

void setNumber(RenderEffect& effect, const char* key, double value) {
    effect.streamGroup()->getKeyframeStreamByMatchName(key)->setDefaultValue(
        PropertyValue(value, PropertyValue::kNumber));
}

}  // namespace

// RayOnly on a white picture with the centre in its middle: every ray averages white, so the
// rays are opaque white everywhere.
TEST_F(GLTest, RaysOfAUniformWhitePictureAreWhite) {
    GLTestTree tree(32, 32);
    GodRayEffect effect(&tree);
    setNumber(effect, "ZE_God_Ray-0007", 1.0);
    effect.streamGroup()
        ->getKeyframeStreamByMatchName("ZE_God_Ray-0003")
        ->setDefaultValue(PropertyValue(Vec2T<float>(16.0f, 16.0f), true));
    const DrawnPicture out =
        RunEffect(tree, effect, MakePatch(32, 32, {255, 255, 255, 255}), 32, 32);
    ASSERT_TRUE(out.drawn);
    for (int y : {0, 8, 24, 31}) {
        for (int x : {0, 9, 20, 31}) {
            EXPECT_TRUE(PixelNear(out.at(x, y), {255, 255, 255, 255}, 2)) << x << "," << y;
        }
    }
}

// Threshold 0 lets no pixel through (the luma cut is 1): nothing shines, and the screen of
// nothing over the picture is the picture, half-transparent pixels included, upright whichever
// way it was stored. God Ray Quality 9 works as 4.
TEST_F(GLTest, RaysThatKeepNothingLeaveThePicture) {
    constexpr int w = 24;
    constexpr int h = 16;
    const auto pattern = [](int x, int y) {
        return Rgba8{static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 15), 200,
                     static_cast<uint8_t>(y < 8 ? 255 : 100)};
    };
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown);
        GLTestTree tree(w, h);
        GodRayEffect effect(&tree);
        setNumber(effect, "ZE_God_Ray-0001", 0.0);
        setNumber(effect, "ZE_God_Ray-0006", 9.0);
        const DrawnPicture out =
            RunEffect(tree, effect, MakePicture(w, h, pattern, upsideDown), w, h);
        ASSERT_TRUE(out.drawn);
        for (int y = 0; y < h; y += 3) {
            for (int x = 0; x < w; x += 3) {
                EXPECT_TRUE(PixelNear(out.at(x, y), pattern(x, y), 1)) << x << "," << y;
            }
        }
    }
}

TEST(GodRayTemplate, LightsTheFrameOfAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_God_Ray",
                                           R"([{"m":"ZE_God_Ray-0003","g":0,"t":3,"v":[24,24]}])"));
}
