// Every transition match name renders in a ZE2 template with `tolvane frame` and changes the
// frame (a 48 x 48 picture in a 64 x 64 composition).
#include <gtest/gtest.h>

#include <string>

#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

namespace {

std::string number(const std::string& key, double value) {
    return R"({"m":")" + key + R"(","g":0,"t":5,"v":)" + std::to_string(value) + "}";
}

}  // namespace

TEST(TransitionTemplate, EveryNameChangesTheFrame) {
    const struct {
        const char* name;
        std::string streams;
    } cases[] = {
        {"ADBE Linear Wipe", "[" + number("ADBE Linear Wipe-0001", 50) + "]"},
        {"ZE_Linear_Wipe", "[" + number("ZE_Linear_Wipe-0001", 50) + "]"},
        {"CC Radial ScaleWipe",
         "[" + number("CC Radial ScaleWipe-0001", 0.5) +
             R"(,{"m":"CC Radial ScaleWipe-0002","g":0,"t":3,"v":[24,24]}])"},
        {"ADBE Venetian Blinds", "[" + number("ADBE Venetian Blinds-0001", 50) + "," +
                                     number("ADBE Venetian Blinds-0003", 8) + "]"},
        {"CC Image Wipe", "[" + number("CC Image Wipe-0001", 0.5) + "]"},
        {"ZE_Transition_Kit", "[" + number("ZE_Transition_Kit-0003", 50) + "]"},
    };
    for (const auto& c : cases) EXPECT_TRUE(EffectChangesTemplateFrame(c.name, c.streams));
}
