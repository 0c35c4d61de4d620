// The effects of this family placed in a small ZE2 template change the frame `tolvane frame`
// draws.
#include <gtest/gtest.h>

#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

TEST(NeonTemplate, RendersInAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_Neon",
                                           R"([{"m":"ZE_Neon-0014","g":0,"t":6,"v":[1,0,0,1]},)"
                                           R"({"m":"ZE_Neon-0004","g":0,"t":5,"v":10},)"
                                           R"({"m":"ZE_Neon-0032","g":0,"t":5,"v":1}])"));
}

TEST(GlassTemplate, RendersInAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_Glass",
                                           R"([{"m":"ZE_Glass-0004","g":0,"t":5,"v":5},)"
                                           R"({"m":"ZE_Glass-0005","g":0,"t":5,"v":100}])"));
}

TEST(BevelTemplate, RendersInAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_3D_Bevel",
                                           R"([{"m":"ZE_3D_Bevel-0003","g":0,"t":5,"v":8}])"));
}

TEST(Neon3DTemplate, RendersInAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_3D_Neon",
                                           R"([{"m":"ZE_3D_Neon-0003","g":0,"t":5,"v":3},)"
                                           R"({"m":"ZE_3D_Neon-0005","g":0,"t":5,"v":1}])"));
}
