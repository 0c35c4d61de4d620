// Every colour effect placed in a small ZE2 template and drawn by `tolvane frame` changes the
// frame; the two that take their values only from an application's setters render and leave it
// as it is.
#include <gtest/gtest.h>

#include <string>

#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

TEST(ColorEffectsInTemplates, EachChangesTheFrame) {
    const struct {
        const char* name;
        const char* streams;
    } rows[] = {
        {"ZE_Gamma", R"([{"m":"ZE_Gamma-0001","g":0,"t":5,"v":2}])"},
        {"ZE_Contrast", R"([{"m":"ZE_Contrast-0001","g":0,"t":5,"v":1.5},)"
                        R"({"m":"ZE_Contrast-0002","g":0,"t":5,"v":0}])"},
        {"ADBE Threshold2", ""},
        {"ADBE Tint", ""},
        {"ADBE Tritone", ""},
        {"ADBE Shift Channels", R"([{"m":"ADBE Shift Channels-0002","g":0,"t":5,"v":3}])"},
        {"ZE_Color_Channel_Adjustment",
         R"([{"m":"ZE_Color_Channel_Adjustment-0001","g":0,"t":2,"v":[0.5,0,-0.5]}])"},
        {"ZE_Hue_And_Saturation", R"([{"m":"ZE_Hue_And_Saturation-0001","g":0,"t":5,"v":90}])"},
        {"ZE_Levels", R"([{"m":"ZE_Levels-0005","g":0,"t":5,"v":2}])"},
        {"ZE_Hue_Saturation_New", R"([{"m":"ZE_Hue_Saturation_New-0004","g":0,"t":5,"v":120}])"},
        {"ZE_Color_Curve", R"([{"m":"ZE_Color_Curve-0003","g":0,"t":7,)"
                           R"("v":{"s":[{"p":[[0,1],[0.5,0.25],[1,0]]}]}}])"},
        {"ZE_Color_Wheel", R"([{"m":"ZE_Color_Wheel-0002","g":0,"t":5,"v":20}])"},
        {"ZE_Color_Studio", R"([{"m":"ZE_Color_Studio-0002","g":0,"t":5,"v":1},)"
                            R"({"m":"ZE_Color_Studio-0006","g":0,"t":5,"v":50},)"
                            R"({"m":"ZE_Color_Studio-0008","g":0,"t":5,"v":100}])"},
        // Without a look-up layer id the top layer, the layer itself, is the table.
        {"ZE_Look_Up_Image", ""},
    };
    for (const auto& row : rows) EXPECT_TRUE(EffectChangesTemplateFrame(row.name, row.streams));
}

TEST(ColorEffectsInTemplates, SetterOnlyEffectsRenderUnchanged) {
    for (const char* name : {"ZE_Level_Adjustment", "ZE_Multi_Color_Adjust"}) {
        const ::testing::AssertionResult changed = EffectChangesTemplateFrame(name);
        EXPECT_FALSE(changed);
        EXPECT_NE(std::string(changed.message()).find("leaves the frame unchanged"),
                  std::string::npos)
            << changed.message();
    }
}
