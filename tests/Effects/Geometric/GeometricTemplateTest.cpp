// Every geometric match name renders in a ZE2 template with `tolvane frame` and changes the
// frame (a 48 x 48 picture in a 64 x 64 composition, layer id 1).
#include <gtest/gtest.h>

#include <string>

#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

namespace {

std::string number(const std::string& key, double value) {
    return R"({"m":")" + key + R"(","g":0,"t":5,"v":)" + std::to_string(value) + "}";
}

std::string point(const std::string& key, double x, double y) {
    return R"({"m":")" + key + R"(","g":0,"t":3,"v":[)" + std::to_string(x) + "," +
           std::to_string(y) + "]}";
}

// The layer's corners with the upper left pulled in, under the corner pin's keys or the power
// pin's.
std::string pinned(const std::string& prefix, int first) {
    const double corners[4][2] = {{12, 6}, {48, 0}, {0, 48}, {48, 48}};
    std::string out = "[";
    for (int i = 0; i < 4; ++i) {
        char key[48];
        std::snprintf(key, sizeof key, "%s-%04d", prefix.c_str(), first + i);
        out += (i > 0 ? "," : "") + point(key, corners[i][0], corners[i][1]);
    }
    return out + "]";
}

// The undistorted patch of the 48 x 48 layer with its top edge bulging upwards.
std::string bulgingPatch() {
    const double w = 48, h = 48;
    const double points[12][2] = {{0, 0},     {w / 3, -12},   {2 * w / 3, -12}, {w, 0},
                                  {w, h / 3}, {w, 2 * h / 3}, {w, h},           {2 * w / 3, h},
                                  {w / 3, h}, {0, h},         {0, 2 * h / 3},   {0, h / 3}};
    std::string out = "[";
    for (int i = 0; i < 12; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "ADBE BEZMESH-%04d", i + 1);
        out += (i > 0 ? "," : "") + point(key, points[i][0], points[i][1]);
    }
    return out + "]";
}

}  // namespace

struct Case {
    const char* name;
    std::string streams;
};

TEST(GeometricTemplate, PinsAndWarpsChangeTheFrame) {
    const Case cases[] = {
        {"ADBE Corner Pin", pinned("ADBE Corner Pin", 1)},
        {"CC Power Pin", pinned("CC Power Pin", 2)},
        {"ZE_Corner_Pin", pinned("ADBE Corner Pin", 1)},
        {"ADBE BEZMESH", bulgingPatch()},
        {"ZE_Bezier_Warp", bulgingPatch()},
    };
    for (const auto& c : cases) EXPECT_TRUE(EffectChangesTemplateFrame(c.name, c.streams));
}

TEST(GeometricTemplate, TilesSlicesDisplacementAndReflectionChangeTheFrame) {
    const Case cases[] = {
        {"ADBE Tile",
         "[" + number("ADBE Tile-0002", 50) + "," + point("ADBE Tile-0001", 24, 24) + "]"},
        {"ZE_Simple_Tile", R"([{"m":"ZE_Simple_Tile-0001","g":0,"t":9,"v":1},)" +
                               number("ZE_Simple_Tile-0005", 50) + "]"},
        {"ZE_Slicer", "[" + number("ZE_Slicer-0005", 50) + "]"},
        {"ZE_Displacement_Map", "[" + number("ZE_Displacement_Map-0025", 30) + "]"},
        {"VIDEOCOPILOT VCReflect", "[" + point("VIDEOCOPILOT VCReflect-0001", 0, 40) + "]"},
    };
    for (const auto& c : cases) EXPECT_TRUE(EffectChangesTemplateFrame(c.name, c.streams));
}
