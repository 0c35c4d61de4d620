// The box and the cylinder render in a ZE2 template through `tolvane frame`.
#include <gtest/gtest.h>

#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

TEST(ThreeDTemplate, EachMeshChangesTheFrame) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_Simple_Box", ""));
    EXPECT_TRUE(EffectChangesTemplateFrame(
        "ZE_Simple_Cylinder", R"([{"m":"ZE_Simple_Cylinder-0002","g":0,"t":5,"v":20},)"
                              R"({"m":"ZE_Simple_Cylinder-0003","g":0,"t":5,"v":20}])"));
}
