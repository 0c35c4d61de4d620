/*
 * Exercises the property values that hold structured data: gradients, colour curves, colour wheels
 * and channel ranges. A registry maps a match name to a fresh value of the right class, which is
 * then filled from JSON, written back and interpolated. Round trips are compared as JSON text, so
 * a difference in any written field shows. Malformed input is expected to leave defaults or drop
 * single entries, and interpolation towards a value of another class to give a default value
 * instead of null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/ArbPropertyManager.h"
#include "Render/Foundation/Properties/ChannelRangeProperty.h"
#include "Render/Foundation/Properties/ColorCurveProperty.h"
#include "Render/Foundation/Properties/ColorWheelProperty.h"
#include "Render/Foundation/Properties/GradientProperty.h"

using namespace Tolvane::Core;

namespace {

std::string toJsonText(const PropertyValue& value) {
    JsonStringBuffer buffer;
    JsonWriter writer(buffer);
    value.toJson(writer);
    return buffer.GetString();
}

// Fills an existing value instead of returning one because ASSERT macros need a void function. A
// parse failure ends just this helper: the caller carries on with the value unchanged, though the
// test is marked failed. Full-precision parsing matters for the round trips, since the faster
// number parsing may be off in the last digits.
void readJson(PropertyValue& value, const char* text) {
    JsonDocument document;
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text);
    ASSERT_FALSE(document.HasParseError()) << text;
    value.fromJson(document);
}

std::shared_ptr<GradientProperty> gradient(const char* json) {
    auto value = std::make_shared<GradientProperty>();
    readJson(*value, json);
    return value;
}

}  // namespace

TEST(ArbitraryProperty, RegistryCreatesTheRightClass) {
    // The result is kept in a variable because the raw pointer from the cast below does not own
    // the object. The one-line checks further down may cast a temporary, as it lives until the end
    // of the full expression.
    auto curves = ArbPropertyManager::Get("ZE_Color_Studio-0014");
    auto* curve = dynamic_cast<ColorCurveProperty*>(curves.get());
    ASSERT_NE(curve, nullptr);
    for (const auto& spline : curve->value().splines) {
        // A new curve starts with two end points, (0, 1) and (1, 0), in every spline.
        ASSERT_EQ(spline.points.size(), 2u);
        EXPECT_EQ(spline.points[0], Vec2T<double>(0.0, 1.0));
        EXPECT_EQ(spline.points[1], Vec2T<double>(1.0, 0.0));
    }
    EXPECT_EQ(curves->type(), PropertyValue::kArbitrary);
    EXPECT_NE(
        dynamic_cast<GradientProperty*>(ArbPropertyManager::Get("ADBE Vector Grad Colors").get()),
        nullptr);
    // Unlike the curves, a gradient reports kNoData although it is registered and carries data, so
    // type() cannot be used to detect one.
    EXPECT_EQ(ArbPropertyManager::Get("ADBE Vector Grad Colors")->type(), PropertyValue::kNoData);
    EXPECT_NE(
        dynamic_cast<ColorWheelProperty*>(ArbPropertyManager::Get("ZE_Color_Wheel-0001").get()),
        nullptr);
    EXPECT_NE(
        dynamic_cast<ColorWheelProperty*>(ArbPropertyManager::Get("ZE_Color_Studio-0106").get()),
        nullptr);
    EXPECT_NE(
        dynamic_cast<ColorCurveProperty*>(ArbPropertyManager::Get("ZE_Color_Curve-0003").get()),
        nullptr);
    EXPECT_NE(dynamic_cast<ChannelRangeProperty*>(
                  ArbPropertyManager::Get("ZE_Hue_Saturation_New-0002").get()),
              nullptr);
    EXPECT_TRUE(ArbPropertyManager::Support("ZE_Color_Wheel-0001"));
    EXPECT_FALSE(ArbPropertyManager::Support("ADBE Position"));
    // For an unregistered name Support returns false and Get returns null, so callers must check
    // the result before using it.
    EXPECT_EQ(ArbPropertyManager::Get("ADBE Position"), nullptr);
}

TEST(ArbitraryProperty, GradientJson) {
    // Colours come in groups of four, position then r, g, b; opacities come in pairs, position
    // then alpha. Positions are stored as integer keys in units of 1/10000, so 1 becomes key
    // 10000. Colour stops have no alpha in the text and get 1.
    auto value = gradient(R"({"c": [0, 1, 0, 0, 1, 0, 0, 1], "a": [0, 1, 1, 0.5]})");
    const auto& data = value->value();
    ASSERT_EQ(data.colorStops.size(), 2u);
    EXPECT_EQ(data.colorStops.at(0).r, 1.0f);
    EXPECT_EQ(data.colorStops.at(10000).b, 1.0f);
    EXPECT_EQ(data.colorStops.at(10000).a, 1.0f);
    EXPECT_EQ(data.alphaStops.at(0), 1.0f);
    EXPECT_EQ(data.alphaStops.at(10000), 0.5f);
    EXPECT_EQ(toJsonText(*value),
              R"({"c":[0.0,1.0,0.0,0.0,1.0,0.0,0.0,1.0],"a":[0.0,1.0,1.0,0.5]})");

    // Positions truncate; partial groups and groups with a non-number are skipped.
    auto odd = gradient(R"({"c": [0.33335, 0, 0, 0, 0.5, "x", 0, 0, 0.9, 1, 1], "a": [0.2]})");
    EXPECT_EQ(odd->value().colorStops.size(), 1u);
    // 0.33335 * 10000 is 3333.5, which truncates to key 3333. The group at 0.5 contains a string
    // and the one at 0.9 is a number short, so one stop is left.
    EXPECT_EQ(odd->value().colorStops.count(3333), 1u);
    EXPECT_TRUE(odd->value().alphaStops.empty());
    // A top-level array is not the expected object and leaves the value untouched.
    auto untouched = gradient(R"([0, 1, 0, 0])");
    EXPECT_TRUE(untouched->value().colorStops.empty());

    // Every stored position survives writing and reading back, also where position / 10000 in
    // double rounds below the position (3 / 10000 * 10000 = 2.9999999999999996).
    GradientProperty::GradientData positions;
    // Key 40003 lies beyond 10000, so positions past the end must be kept as well and not clamped.
    for (uint32_t p : {0u, 3u, 6u, 29u, 3333u, 5000u, 9999u, 10000u, 40003u}) {
        positions.colorStops[p] = ColorT<float>(0.5f, 0.25f, 0.125f, 1.0f);
        positions.alphaStops[p] = 0.75f;
    }
    GradientProperty written(positions);
    GradientProperty reread;
    readJson(reread, toJsonText(written).c_str());
    // Equal text alone compares what is written; the count of stops and the lookup of each key
    // below also prove that no two keys merged on reading.
    EXPECT_EQ(toJsonText(reread), toJsonText(written));
    EXPECT_EQ(reread.value().colorStops.size(), positions.colorStops.size());
    for (const auto& stop : positions.colorStops)
        EXPECT_EQ(reread.value().colorStops.count(stop.first), 1u) << stop.first;
}

TEST(ArbitraryProperty, GradientInterpolation) {
    // Two colour stops, red and blue, are blended with three, green, blue and white. Stops are
    // paired by their order in the list, not by position.
    auto two = gradient(R"({"c": [0, 1, 0, 0, 1, 0, 0, 1], "a": [0, 1, 1, 1]})");
    auto three = gradient(R"({"c": [0, 0, 1, 0, 0.4, 0, 1, 0, 0.6, 1, 1, 1], "a": [0, 0, 1, 1]})");
    auto mid = std::dynamic_pointer_cast<GradientProperty>(two->lerpValue(three, 0.5f));
    ASSERT_NE(mid, nullptr);
    const auto& stops = mid->value().colorStops;
    ASSERT_EQ(stops.size(), 3u);
    // Stop 0 shared; stop 1 moves from 10000 to 4000; the third is halfway from 6000 to the end.
    EXPECT_FLOAT_EQ(stops.at(0).r, 0.5f);
    // Red (1, 0, 0) and green (0, 1, 0) at ratio 0.5 give 0.5 in both channels.
    EXPECT_FLOAT_EQ(stops.at(0).g, 0.5f);
    // The positions are interpolated too: (10000 + 4000) / 2 = 7000 and (6000 + 10000) / 2 = 8000.
    EXPECT_EQ(stops.count(7000), 1u);
    EXPECT_EQ(stops.count(8000), 1u);
    // The unpaired stop mixes with the shorter list's last stop (blue).
    EXPECT_FLOAT_EQ(stops.at(8000).r, 0.5f);
    // Blue (0, 0, 1) mixed halfway with white (1, 1, 1) gives red 0.5 and leaves blue at 1.
    EXPECT_FLOAT_EQ(stops.at(8000).b, 1.0f);
    EXPECT_FLOAT_EQ(mid->value().alphaStops.at(0), 0.5f);
    EXPECT_FLOAT_EQ(mid->value().alphaStops.at(10000), 1.0f);

    // Colours clamp the ratio; beyond it the second gradient's colours.
    auto past = std::dynamic_pointer_cast<GradientProperty>(two->lerpValue(two, 3.0f));
    EXPECT_EQ(past->value().colorStops.at(0).r, 1.0f);

    auto empty = std::make_shared<GradientProperty>();
    // With no colour stops on one side there is nothing to pair with, and the result has none
    // either.
    EXPECT_TRUE(std::dynamic_pointer_cast<GradientProperty>(two->lerpValue(empty, 0.5f))
                    ->value()
                    .colorStops.empty());
    auto wrong = two->lerpValue(std::make_shared<PropertyValue>(), 0.5f);
    // A value of another class gives an empty gradient, not null, so the result can be used as a
    // gradient without a special case.
    ASSERT_NE(std::dynamic_pointer_cast<GradientProperty>(wrong), nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<GradientProperty>(wrong)->value().colorStops.empty());

    // Only one side has opacity stops: they are kept.
    auto opaque = gradient(R"({"c": [0, 1, 1, 1]})");
    auto withAlpha = std::dynamic_pointer_cast<GradientProperty>(opaque->lerpValue(two, 0.5f));
    EXPECT_EQ(withAlpha->value().alphaStops.size(), 2u);
}

TEST(ArbitraryProperty, ColorCurves) {
    ColorCurveProperty curves;
    // In the first spline the extra 9 is ignored and the one-number point [1] is dropped, which
    // leaves two points. A missing "p" keeps the default points, whereas an empty "p" clears them.
    readJson(curves,
             R"({"s": [{"p": [[0, 0], [0.5, 0.7, 9], [1]], "x": 1}, 7, {"q": []}, {"p": []}]})");
    const auto& splines = curves.value().splines;
    ASSERT_EQ(splines[0].points.size(), 2u);
    EXPECT_EQ(splines[0].points[1], Vec2T<double>(0.5, 0.7));
    EXPECT_EQ(splines[1].points.size(), 2u);  // not an object: unchanged
    EXPECT_EQ(splines[2].points.size(), 2u);
    EXPECT_TRUE(splines[3].points.empty());
    ColorCurveProperty reread;
    readJson(reread, toJsonText(curves).c_str());
    EXPECT_EQ(toJsonText(reread), toJsonText(curves));

    auto a = std::make_shared<ColorCurveProperty>(curves);
    auto b = std::make_shared<ColorCurveProperty>();
    std::shared_ptr<PropertyValue> bAsValue = b;
    // Curves are not blended but switched at ratio 1, where the target object itself is returned;
    // this compares pointers, not contents.
    EXPECT_EQ(a->lerpValue(bAsValue, 1.0f), bAsValue);
    auto early = std::dynamic_pointer_cast<ColorCurveProperty>(a->lerpValue(bAsValue, 0.99f));
    ASSERT_NE(early, nullptr);
    // Below 1 the result holds this curve's points unmixed, even at 0.99, but in a separate
    // object, so changing the result does not alter the source.
    EXPECT_NE(early, a);
    EXPECT_EQ(early->value().splines[0].points[1], Vec2T<double>(0.5, 0.7));
}

TEST(ArbitraryProperty, ColorWheels) {
    ColorWheelProperty wheels;
    readJson(wheels, "[0.5, 1, \"x\", 2]");
    EXPECT_EQ(wheels.value().values[0], 0.5f);
    // The string at index 2 is skipped without shifting later entries: the slot keeps 0 and the 2
    // still lands at index 3.
    EXPECT_EQ(wheels.value().values[2], 0.0f);
    EXPECT_EQ(wheels.value().values[3], 2.0f);
    ColorWheelProperty reread;
    readJson(reread, toJsonText(wheels).c_str());
    EXPECT_EQ(toJsonText(reread), toJsonText(wheels));

    ColorWheelProperty::ColorWheelData from;
    // Entries 0 and 2 behave as angles in radians, while entries 1 and 3 are mixed linearly.
    from.values = {3.0f, 0.2f, 0.0f, 0.5f, 1.0f, 0.25f};
    ColorWheelProperty::ColorWheelData to;
    to.values = {-3.0f, 0.4f, 2.0f, 0.5f, 1.5f, 0.75f};
    auto a = std::make_shared<ColorWheelProperty>(from);
    auto b = std::make_shared<ColorWheelProperty>(to);
    auto mid = std::dynamic_pointer_cast<ColorWheelProperty>(a->lerpValue(b, 0.5f));
    const auto& v = mid->value().values;
    // From 3.0 to -3.0 the short way is 2 * pi - 6, about 0.283. Half of it added to 3.0 reaches
    // pi, which is reported as -pi; a plain average would give 0.
    EXPECT_NEAR(v[0], -3.1415927f, 1e-5);  // across the wrap, the shorter arc
    EXPECT_FLOAT_EQ(v[1], 0.3f);
    EXPECT_EQ(v[2], 2.0f);  // this angle is 0: the other's at every ratio
    EXPECT_EQ(v[3], 0.5f);
    EXPECT_FLOAT_EQ(v[4], 1.25f);
    // A ratio of 0.1 shows that the angle is taken over whole: mixing from 0 would give 0.2.
    EXPECT_EQ(
        std::dynamic_pointer_cast<ColorWheelProperty>(a->lerpValue(b, 0.1f))->value().values[2],
        2.0f);

    auto wrong = std::dynamic_pointer_cast<ColorWheelProperty>(
        a->lerpValue(std::make_shared<GradientProperty>(), 0.5f));
    ASSERT_NE(wrong, nullptr);
    // The fallback for a value of another class is a wheel of zeros.
    for (float x : wrong->value().values) EXPECT_EQ(x, 0.0f);
}

TEST(ArbitraryProperty, ChannelRanges) {
    ChannelRangeProperty ranges;
    // The defaults checked in this test fit red's band moved up by the range index and wrapped by
    // 6: for index 3, 3 + 0.25 = 3.25 becomes -2.75.
    EXPECT_EQ(ranges.value().ranges[3].o, -2.75f);  // cyans default
    // Fields are read one by one: the string for "e" leaves 0.75 in place while "s" is still
    // taken. A range that is not an object, like "y", keeps its defaults.
    readJson(ranges, R"({"r": {"s": -1, "e": "x"}, "m": {"i": 0.5}, "y": 3})");
    EXPECT_EQ(ranges.value().ranges[0].s, -1.0f);
    EXPECT_EQ(ranges.value().ranges[0].e, 0.75f);
    EXPECT_EQ(ranges.value().ranges[5].i, 0.5f);
    EXPECT_EQ(ranges.value().ranges[1].s, 0.25f);
    // The first 45 characters hold exactly the first range and its comma, which fixes the order of
    // the fields and the way numbers are written.
    EXPECT_EQ(toJsonText(ChannelRangeProperty()).substr(0, 45),
              R"({"r":{"s":-0.75,"i":-0.25,"o":0.25,"e":0.75},)");
    ChannelRangeProperty reread;
    readJson(reread, toJsonText(ranges).c_str());
    EXPECT_EQ(toJsonText(reread), toJsonText(ranges));

    auto a = std::make_shared<ChannelRangeProperty>();
    auto b = std::make_shared<ChannelRangeProperty>(ranges);
    std::shared_ptr<PropertyValue> bAsValue = b;
    // At ratio 1 the target object itself is returned, as for curves, but lower ratios do blend
    // the numbers.
    EXPECT_EQ(a->lerpValue(bAsValue, 1.0f), bAsValue);
    auto mid = std::dynamic_pointer_cast<ChannelRangeProperty>(a->lerpValue(bAsValue, 0.5f));
    // Halfway between the default -0.75 and the -1 read above is -0.875.
    EXPECT_FLOAT_EQ(mid->value().ranges[0].s, -0.875f);
    EXPECT_EQ(mid->value().ranges[2].e, 2.75f);
    auto wrong = std::dynamic_pointer_cast<ChannelRangeProperty>(
        a->lerpValue(std::make_shared<PropertyValue>(), 0.5f));
    ASSERT_NE(wrong, nullptr);
    // The fallback here holds the default ranges, not zeros.
    EXPECT_EQ(wrong->value().ranges[0].s, -0.75f);
}

TEST(ArbitraryProperty, CopiesAreDeep) {
    GradientProperty a;
    a.value().colorStops[0] = ColorT<float>(1, 0, 0, 1);
    auto copy = std::dynamic_pointer_cast<GradientProperty>(a.copy());
    // Adding a stop to the copy must not show in the source; below, clearing the source must not
    // empty the assigned value.
    copy->value().colorStops[5000] = ColorT<float>();
    EXPECT_EQ(a.value().colorStops.size(), 1u);
    GradientProperty assigned;
    assigned = a;
    a.value().colorStops.clear();
    EXPECT_EQ(assigned.value().colorStops.size(), 1u);
}
