// The CPU halves of the colour effects, against values worked out by hand: the curve table a
// spline gives (natural cubic spline through the anchors), the colour wheels' hue colours and
// picture, the hue turn of the hue ranges and the chroma of a key colour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Render/Effects/Color/ColorCurveEffect.h"
#include "Render/Effects/Color/ColorWheelEffect.h"
#include "Render/Effects/Color/ColorizeEffect.h"
#include "Render/Effects/Keying/KeyingEffect.h"

using namespace Tolvane::Core;

namespace {

// Row r of the table a curve whose master spline has these anchors (the others the identity).
ColorCurveEffect::Table tableOf(std::vector<Vec2T<double>> master) {
    ColorCurveProperty::ArbData curve;
    curve.splines[0].points = std::move(master);
    ColorCurveEffect::Table table;
    ColorCurveEffect::BuildTable(curve, table);
    return table;
}

int level(const ColorCurveEffect::Table& table, int row, int k) {
    return table[static_cast<size_t>(row) * ColorCurveEffect::kTableWidth + k];
}

}  // namespace

TEST(ColorCurveTable, LevelsBySpline) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<Vec2T<double>> anchors;
        std::vector<std::pair<int, int>> levels;  // texel, level
    } cases[] = {
        // The identity keeps every level, the top one included.
        {"identity", {{0, 1}, {1, 0}}, {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}}},
        // Through (0, 0), (127.5, 191.25), (255, 255) in output levels.
        {"mid-tones lifted", {{0, 1}, {0.5, 0.25}, {1, 0}}, {{64, 108}, {128, 192}, {255, 255}}},
        // Anchors inside the range: flat beyond the first and the last.
        {"inner anchors",
         {{0.2, 1}, {0.8, 0}},
         {{0, 0}, {30, 0}, {51, 0}, {128, 128}, {204, 255}, {230, 255}, {255, 255}}},
        // Fewer than two usable anchors leave the row the identity.
        {"one anchor", {{0.5, 0.5}}, {{0, 0}, {200, 200}}},
        {"not a number", {{nan, 0.5}, {0.5, nan}}, {{10, 10}, {240, 240}}},
        // Anchors sharing an x: the last one given stays, nothing divides by zero.
        {"shared x", {{0, 1}, {0.5, 0.9}, {0.5, 0.5}, {1, 0}}, {{0, 0}, {128, 128}, {255, 255}}},
        // Anchors outside the unit square are brought to its edge.
        {"outside", {{-1, 2}, {2, -1}}, {{0, 0}, {100, 100}, {255, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ColorCurveEffect::Table table = tableOf(c.anchors);
        for (const auto& expected : c.levels) {
            EXPECT_NEAR(level(table, 0, expected.first), expected.second, 1) << expected.first;
        }
        // The other rows stay the identity.
        EXPECT_EQ(level(table, 4, 255), 255);
        EXPECT_EQ(level(table, 2, 77), 77);
    }
}

TEST(ColorWheels, HueColoursAndThePicture) {
    const float pi = 3.14159265f;
    const struct {
        float angle;
        float amount;
        ColorT<float> colour;
    } cases[] = {
        {0.0f, 1.0f, {0.0f, 1.0f, 1.0f, 1.0f}}, {pi / 2, 1.0f, {0.5f, 1.0f, 0.0f, 1.0f}},
        {pi, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},   {-pi / 2, 1.0f, {0.5f, 0.0f, 1.0f, 1.0f}},
        {0.0f, 0.1f, {0.9f, 1.0f, 1.0f, 1.0f}}, {pi, 3.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
        {pi, -1.0f, {1.0f, 1.0f, 1.0f, 1.0f}},  {3 * pi / 2, 1.0f, {1.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        ColorT<float> colour(1.0f, 1.0f, 1.0f, 1.0f);
        ColorWheelEffect::GetHueColor(ColorWheelEffect::Theta(c.angle), c.amount, colour);
        EXPECT_NEAR(colour.r, c.colour.r, 1e-5f);
        EXPECT_NEAR(colour.g, c.colour.g, 1e-5f);
        EXPECT_NEAR(colour.b, c.colour.b, 1e-5f);
        EXPECT_EQ(colour.a, 1.0f);
    }
    // Lift of (0.9, 1, 1): relative to its luma 0.97874.
    const Vec3T<float> lift = ColorWheelEffect::ColorToLift(ColorT<float>(0.9f, 1, 1, 1), 0.0f);
    EXPECT_NEAR(lift.x, -0.07874f, 1e-5f);
    EXPECT_NEAR(lift.y, 0.02126f, 1e-5f);
    // A gamma term at or below 0.001 gives the exponent 1000.
    EXPECT_NEAR(ColorWheelEffect::ColorToInverseGamma(ColorT<float>(1, 1, 1, 1), -1.0f).x, 1000.0f,
                1e-2f);

    // A 64 x 64 wheel of radius 30: white and opaque in the middle, transparent from 30.5 out.
    ColorWheelImage wheel(64, 64, 30);
    ASSERT_EQ(wheel.pixels().size(), 64u * 64u * 4u);
    auto pixel = [&](int row, int column) { return &wheel.pixels()[(row * 64 + column) * 4]; };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel(32, 32)[i], 255) << i;
    EXPECT_EQ(pixel(32, 63)[0], 0);  // 31 from the centre
    EXPECT_EQ(pixel(0, 0)[0], 0);
    // Red at the top (alpha, red, green, blue bytes).
    const uint8_t* top = pixel(3, 32);
    EXPECT_EQ(top[0], 255);
    EXPECT_GT(top[1], 250);
    EXPECT_LT(top[2], 30);
    EXPECT_LT(top[3], 30);
    // A refused size gives no picture.
    EXPECT_TRUE(ColorWheelImage(0, 0, 4).pixels().empty());
}

TEST(ColorRanges, HueTurnsAndKeyChroma) {
    EXPECT_FLOAT_EQ(ColorizeEffect::NormalizeHue(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ColorizeEffect::NormalizeHue(-0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ColorizeEffect::NormalizeHue(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(ColorizeEffect::NormalizeHue(0.75f), -0.25f);
    // Green in BT.709 limited range; the alpha plays no part.
    const Vec2T<float> green = KeyingEffect::ChromaOf(ColorT<float>(0, 1, 0, 0.3f));
    EXPECT_NEAR(green.x, 0.163389f, 1e-6f);
    EXPECT_NEAR(green.y, 0.103019f, 1e-6f);
    EXPECT_EQ(KeyingEffect::ClampValue(std::nanf(""), 1.0f, 1000.0f), 1.0f);
    EXPECT_EQ(KeyingEffect::ClampValue(5000.0f, 1.0f, 1000.0f), 1000.0f);
}
