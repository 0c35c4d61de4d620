// Every light and frame effect renders in a ZE2 template through `tolvane frame`, with values
// that change the picture (the frame takes the layer's own picture as its image).
#include <gtest/gtest.h>

#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

TEST(LightTemplate, EachEffectChangesTheFrame) {
    const struct {
        const char* name;
        const char* streams;
    } cases[] = {
        {"ZE_Glow", ""},
        {"ZE_Vignette", R"([{"m":"ZE_Vignette-0001","g":0,"t":3,"v":[24,24]},
                            {"m":"ZE_Vignette-0002","g":0,"t":6,"v":[0,0,1,1]}])"},
        {"ZE_Channel_Shift", R"([{"m":"ZE_Channel_Shift-0003","g":0,"t":5,"v":5}])"},
        {"ZE_Dynamic_Frame", R"([{"m":"ZE_Dynamic_Frame-0002","g":0,"t":9,"v":1},
                                 {"m":"ZE_Dynamic_Frame-0006","g":0,"t":5,"v":6},
                                 {"m":"ZE_Dynamic_Frame-0007","g":0,"t":5,"v":6},
                                 {"m":"ZE_Dynamic_Frame-0008","g":0,"t":5,"v":6},
                                 {"m":"ZE_Dynamic_Frame-0009","g":0,"t":5,"v":6},
                                 {"m":"ZE_Dynamic_Frame-0017","g":0,"t":5,"v":1},
                                 {"m":"ZE_Dynamic_Frame-0018","g":0,"t":5,"v":1}])"},
    };
    for (const auto& c : cases) EXPECT_TRUE(EffectChangesTemplateFrame(c.name, c.streams));
}
