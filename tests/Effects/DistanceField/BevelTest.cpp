// The 3D bevel on OpenGL ES 3 (its height map needs half-float targets): with the lights off the
// picture is the ambient term times the map colour, with the height map's alpha.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Render/Effects/DistanceField/BevelEffect.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

void setBevel(RenderEffect& effect, int key, const PropertyValue& value) {
    char name[40];
    std::snprintf(name, sizeof(name), "ZE_3D_Bevel-%04d", key);
    effect.streamGroup()->getKeyframeStreamByMatchName(name)->setDefaultValue(value);
}

void setBevel(RenderEffect& effect, int key, double value) {
    setBevel(effect, key, PropertyValue(value, PropertyValue::kNumber));
}

bool Inside(int x, int y) { return x >= 8 && x < 40 && y >= 8 && y < 24; }

}  // namespace

class BevelTest : public GLTest {};

// Ambient 100 % and both intensities 0 leave ambient x colour (light factor 1): inside the
// rectangle the Color, outside nothing (alpha 0), whatever the input's colour; Bevel Start above
// Bevel End is taken as swapped. Then Map Type 5 on the same effect in the next frame draws the
// pattern, not the colour (the program follows the Map Type), also with a Map Size whose
// pattern loop is capped.
TEST_F(BevelTest, AmbientColourInsideTransparentOutside) {
    GLTestTree tree(48, 32);
    BevelEffect effect(&tree);
    setBevel(effect, 2, 20.0);
    setBevel(effect, 3, 4.0);
    setBevel(effect, 22, 100.0);
    setBevel(effect, 29, 0.0);
    setBevel(effect, 35, 0.0);
    setBevel(effect, 16, PropertyValue(ColorT<float>(0.2f, 0.4f, 0.6f, 1.0f)));
    auto picture = MakePicture(
        48, 32,
        [](int x, int y) {
            return Inside(x, y) ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 0, 0};
        },
        true);
    const Rgba8 colour = ToRgba8(0.2, 0.4, 0.6, 1.0);
    DrawnPicture out = RunEffect(tree, effect, picture, 48, 32);
    ASSERT_TRUE(out.drawn);
    for (auto [x, y] : {std::pair{8, 8}, {20, 15}, {39, 23}, {0, 0}, {7, 12}, {44, 30}}) {
        if (Inside(x, y)) {
            EXPECT_TRUE(PixelNear(out.at(x, y), colour, 1))
                << x << "," << y << " " << ToString(out.at(x, y));
        } else {
            EXPECT_EQ(out.at(x, y)[3], 0) << x << "," << y;
        }
    }
    for (double mapSize : {0.0, -100000.0}) {
        SCOPED_TRACE(mapSize);
        setBevel(effect, 15, 5.0);
        setBevel(effect, 18, mapSize);
        out = RunEffect(tree, effect, picture, 48, 32);
        ASSERT_TRUE(out.drawn);
        EXPECT_FALSE(PixelNear(out.at(20, 15), colour, 8)) << ToString(out.at(20, 15));
        EXPECT_EQ(out.at(20, 15)[3], 255);
        EXPECT_EQ(out.at(0, 0)[3], 0);
    }
}
