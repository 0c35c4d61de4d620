// The registered face effects in a ZE2 template drawn by `tolvane frame`: the touch-up from its
// keyframe streams and the beauty effect at its default intensities change the frame.
#include <gtest/gtest.h>

#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

TEST(FaceTemplate, EffectsChangeTheFrame) {
    EXPECT_TRUE(EffectChangesTemplateFrame(
        "ZE_Face_Touch",
        R"([{"m":"ZE_Face_Touch-0002","g":0,"t":5,"v":0},{"m":"ZE_Face_Touch-0003","g":0,"t":5,"v":100}])"));
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_Face_Beauty"));
}
