// Every blur renders in a ZE2 template through `tolvane frame`, with values that change the
// picture.
#include <gtest/gtest.h>

#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

TEST(BlurTemplate, EachBlurChangesTheFrame) {
    const struct {
        const char* name;
        const char* streams;
    } cases[] = {
        {"ZE_Fast_Blur", R"([{"m":"ZE_Fast_Blur-0001","g":0,"t":5,"v":2},
                             {"m":"ZE_Fast_Blur-0002","g":0,"t":5,"v":6}])"},
        {"ZE_Bilateral_Blur", R"([{"m":"ZE_Bilateral_Blur-0001","g":0,"t":5,"v":10}])"},
        {"ADBE Motion Blur", R"([{"m":"ADBE Motion Blur-0001","g":0,"t":5,"v":45},
                                 {"m":"ADBE Motion Blur-0002","g":0,"t":5,"v":12}])"},
        {"CC Radial Blur", R"([{"m":"CC Radial Blur-0002","g":0,"t":5,"v":40},
                               {"m":"CC Radial Blur-0004","g":0,"t":3,"v":[24,24]}])"},
    };
    for (const auto& c : cases) EXPECT_TRUE(EffectChangesTemplateFrame(c.name, c.streams));
}

// Through the host, a blur size far beyond any picture (yet inside the float range) blurs as the
// largest size: `tolvane frame` exits 0 with a blurred frame.
TEST(BlurTemplate, HugeSizesStillBlurTheFrame) {
    const struct {
        const char* name;
        const char* streams;
    } cases[] = {
        {"ZE_Gaussian_Blur", R"([{"m":"ZE_Gaussian_Blur-0001","g":0,"t":5,"v":1e30}])"},
        {"ADBE Gaussian Blur 2", R"([{"m":"ADBE Gaussian Blur 2-0001","g":0,"t":5,"v":3.4e38}])"},
        {"ADBE Box Blur2", R"([{"m":"ADBE Box Blur2-0001","g":0,"t":5,"v":1e19}])"},
    };
    for (const auto& c : cases) EXPECT_TRUE(EffectChangesTemplateFrame(c.name, c.streams));
}
