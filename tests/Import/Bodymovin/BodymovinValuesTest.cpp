// The readers of Bodymovin animatable values: static values of each stream type, keyframes with
// the format's easing (a key's "o" and "i" shape the segment that starts at it), hold and last
// keys, key times through the layer's start and stretch, blend tables, paths and gradients.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Properties/GradientProperty.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Import/Bodymovin/ParseBMUtils.h"
#include "Render/Import/Bodymovin/ParseBodymovin.h"
#include "Render/Shape/PLPathData.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using TolvaneTest::LayerTestTree;

namespace {

JsonDocument parse(const std::string& text) {
    JsonDocument doc;
    doc.Parse(text.c_str());
    EXPECT_FALSE(doc.HasParseError()) << text;
    return doc;
}

bool sameColor(const ColorT<float>& a, const ColorT<float>& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::shared_ptr<KeyframeStream> streamOf(int type) {
    return std::make_shared<KeyframeStream>("test", "test", type);
}

// A layer of a 30 fps composition starting at startFrames with the given stretch.
class BodymovinValues : public ::testing::Test {
protected:
    RenderAVLayer* layer(double startFrames = 0.0, double stretch = 1.0) {
        auto* made = new RenderAVLayer(&mTree.root());
        made->setLayerStartTime(TimeUnit(startFrames / 30.0, 30.0));
        made->setLayerInPoint(TimeUnit(0.0, 30.0));
        made->setLayerDuration(TimeUnit(10.0, 30.0));
        made->setStretch(stretch);
        mTree.add(made);
        return made;
    }

    LayerTestTree mTree{64, 64, 30.0};
};

TEST_F(BodymovinValues, StaticValuesTakeTheStreamsType) {
    struct Case {
        int type;
        const char* property;
        PropertyValue expected;
    } cases[] = {
        {PropertyValue::kNumber, R"({"a": 0, "k": 50})",
         PropertyValue(50.0, PropertyValue::kNumber)},
        {PropertyValue::kNumber, R"({"k": [7]})", PropertyValue(7.0, PropertyValue::kNumber)},
        {PropertyValue::kSpatial2D, R"({"a": 0, "k": [10, 20]})",
         PropertyValue(Vec2T<float>(10, 20), true)},
        // Longer arrays give their first numbers.
        {PropertyValue::kVector2D, R"({"k": [1, 2, 3]})", PropertyValue(Vec2T<float>(1, 2), false)},
        // Two numbers on a 3D stream keep the stream's third component (5 below).
        {PropertyValue::kSpatial3D, R"({"k": [4, 6]})", PropertyValue(Vec3T<float>(4, 6, 5), true)},
        {PropertyValue::kVector3D, R"({"k": [100, 50, 100]})",
         PropertyValue(Vec3T<float>(100, 50, 100), false)},
        // A three-number colour is opaque; a five-number one takes the first four.
        {PropertyValue::kColor, R"({"k": [1, 0, 0]})", PropertyValue(ColorT<float>(1, 0, 0, 1))},
        {PropertyValue::kColor, R"({"k": [0.5, 0.25, 0, 0.5, 9]})",
         PropertyValue(ColorT<float>(0.5f, 0.25f, 0, 0.5f))},
        // Values of no usable shape leave the default (given below) alone.
        {PropertyValue::kNumber, R"({"k": "text"})", PropertyValue(-1.0, PropertyValue::kNumber)},
        {PropertyValue::kNumber, R"({"a": 0})", PropertyValue(-1.0, PropertyValue::kNumber)},
        {PropertyValue::kColor, R"({"k": [1, 0]})", PropertyValue(ColorT<float>(0, 0, 1, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        auto stream = streamOf(c.type);
        if (c.type == PropertyValue::kNumber) {
            stream->setDefaultValue(PropertyValue(-1.0, PropertyValue::kNumber));
        } else if (c.type == PropertyValue::kColor) {
            stream->setDefaultValue(PropertyValue(ColorT<float>(0, 0, 1, 1)));
        } else if (c.type == PropertyValue::kSpatial3D) {
            stream->setDefaultValue(PropertyValue(Vec3T<float>(0, 0, 5), true));
        }
        const JsonDocument doc = parse(c.property);
        BMSetStreamValue(doc, stream, nullptr);
        EXPECT_EQ(stream->keyframeSize(), 0);
        ASSERT_TRUE(stream->defaultValue());
        EXPECT_EQ(stream->defaultValue()->type(), c.expected.type());
        EXPECT_EQ(stream->defaultValue()->number(), c.expected.number());
        EXPECT_EQ(stream->defaultValue()->vec2(), c.expected.vec2());
        EXPECT_EQ(stream->defaultValue()->vec3(), c.expected.vec3());
        EXPECT_TRUE(sameColor(stream->defaultValue()->color(), c.expected.color()));
    }
}

// Key k's "o" is its out handle and its "i" the next key's in handle; the last key is linear
// and carries the handle of the segment that ends at it.
TEST_F(BodymovinValues, EasingHandlesShapeTheSegmentThatStartsAtTheKey) {
    RenderAVLayer* target = layer();
    auto stream = streamOf(PropertyValue::kNumber);
    const JsonDocument doc = parse(R"({"a": 1, "k": [
        {"t": 0, "s": [0], "o": {"x": 0.3, "y": 0}, "i": {"x": 0.7, "y": 1}},
        {"t": 30, "s": [100], "o": {"x": [0.1, 0.5], "y": [0.2, 0.6]}, "i": {"x": 0.8, "y": 0.9}},
        {"t": 60, "s": [50]}]})");
    BMSetStreamValue(doc, stream, target);
    const KeyframeStream::KeyframeMap keys = stream->keyframes();
    ASSERT_EQ(keys.size(), 3u);
    ASSERT_TRUE(keys.count(0) && keys.count(1000) && keys.count(2000));
    EXPECT_EQ(keys.at(0)->interpolatorType(), kInterpolatorBezier);
    EXPECT_EQ(keys.at(0)->easeCureOutTangent(), Vec2T<float>(0.3f, 0.0f));
    EXPECT_EQ(keys.at(1000)->interpolatorType(), kInterpolatorBezier);
    EXPECT_EQ(keys.at(1000)->easeCureInTangent(), Vec2T<float>(0.7f, 1.0f));
    // The array form takes its first numbers.
    EXPECT_EQ(keys.at(1000)->easeCureOutTangent(), Vec2T<float>(0.1f, 0.2f));
    EXPECT_EQ(keys.at(2000)->interpolatorType(), kInterpolatorLinear);
    EXPECT_EQ(keys.at(2000)->easeCureInTangent(), Vec2T<float>(0.8f, 0.9f));

    // The first segment eases with the symmetric curve (0.3, 0) (0.7, 1): half way in time is
    // half way in value, a quarter of the way in time is less than a quarter in value.
    PropertyValue value;
    ASSERT_TRUE(stream->valueAt(500, value));
    EXPECT_NEAR(value.number(), 50.0, 1e-3);
    ASSERT_TRUE(stream->valueAt(250, value));
    EXPECT_LT(value.number(), 25.0);
    EXPECT_GT(value.number(), 0.0);
}

TEST_F(BodymovinValues, HoldKeysEndValuesAndOneKey) {
    RenderAVLayer* target = layer();
    struct Case {
        const char* property;
        int64_t ms;
        double expected;
        int keys;
    } cases[] = {
        // A hold key keeps its value up to the next key.
        {R"({"k": [{"t": 0, "s": [10], "h": 1}, {"t": 30, "s": [20]}]})", 900, 10.0, 2},
        // A key without "s" takes the previous key's "e".
        {R"({"k": [{"t": 0, "s": [0], "e": [5]}, {"t": 30}]})", 1000, 5.0, 2},
        // No easing handles: linear.
        {R"({"k": [{"t": 0, "s": [0]}, {"t": 30, "s": [30]}]})", 500, 15.0, 2},
        // One key is the default value.
        {R"({"k": [{"t": 12, "s": [42]}]})", 0, 42.0, 0},
        // Elements that are not objects are skipped.
        {R"({"k": [{"t": 0, "s": [1]}, 7, {"t": 30, "s": [3]}]})", 1000, 3.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        auto stream = streamOf(PropertyValue::kNumber);
        const JsonDocument doc = parse(c.property);
        BMSetStreamValue(doc, stream, target);
        EXPECT_EQ(stream->keyframeSize(), c.keys);
        PropertyValue value;
        ASSERT_TRUE(stream->valueAt(c.ms, value));
        EXPECT_NEAR(value.number(), c.expected, 1e-4);
    }
}

TEST_F(BodymovinValues, KeyTimesFollowTheLayersStartAndStretch) {
    struct Case {
        double start;
        double stretch;
        int64_t first;
        int64_t second;
    } cases[] = {
        {15.0, 1.0, -500, 500},
        {0.0, 2.0, 0, 500},
        {15.0, 2.0, -250, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.stretch);
        auto stream = streamOf(PropertyValue::kNumber);
        const JsonDocument doc = parse(R"({"k": [{"t": 0, "s": [0]}, {"t": 30, "s": [1]}]})");
        BMSetStreamValue(doc, stream, layer(c.start, c.stretch));
        EXPECT_TRUE(stream->hasKeyframe(c.first));
        EXPECT_TRUE(stream->hasKeyframe(c.second));
    }
}

TEST_F(BodymovinValues, SpatialTangentsBelongToTheSegmentThatStartsAtTheKey) {
    auto stream = streamOf(PropertyValue::kSpatial3D);
    const JsonDocument doc = parse(R"({"k": [
        {"t": 0, "s": [0, 0, 0], "to": [10, 0, 0], "ti": [-10, 5, 0]},
        {"t": 30, "s": [100, 0, 0]}]})");
    BMSetStreamValue(doc, stream, layer());
    const KeyframeStream::KeyframeMap keys = stream->keyframes();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.at(0)->spatialOutTangent(), Vec3T<float>(10, 0, 0));
    EXPECT_EQ(keys.at(1000)->spatialInTangent(), Vec3T<float>(-10, 5, 0));
}

TEST_F(BodymovinValues, StringStreamsAndBlendTables) {
    auto text = streamOf(PropertyValue::kString);
    BMSetStreamValue(parse(R"({"k": 3})"), text, nullptr);
    ASSERT_TRUE(text->defaultValue()->string());
    EXPECT_EQ(*text->defaultValue()->string(), "3");
    BMSetStreamValue(parse(R"({"k": 0})"), text, nullptr);
    EXPECT_EQ(*text->defaultValue()->string(), "");

    const BMBlendTable table{ParseBodymovin::AELayerStyleBlendModes,
                             ParseBodymovin::AELayerStyleBlendModesCount};
    struct Case {
        const char* property;
        double expected;
    } cases[] = {
        {R"({"k": 5})", kBlendMultiply},
        {R"({"k": [5]})", kBlendMultiply},
        {R"({"k": 33})", kBlendNormal},
        {R"({"k": 40})", 40.0},
        // Negative numbers lie outside the table and stay as they are.
        {R"({"k": -1})", -1.0},
        {R"({"k": -30})", -30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        auto stream = streamOf(PropertyValue::kNumber);
        BMSetStreamValue(parse(c.property), stream, nullptr, table);
        EXPECT_EQ(stream->defaultValue()->number(), c.expected);
    }
    auto keyed = streamOf(PropertyValue::kNumber);
    BMSetStreamValue(parse(R"({"k": [{"t": 0, "s": [5], "h": 1}, {"t": 30, "s": [12]}]})"), keyed,
                     layer(), table);
    EXPECT_EQ(keyed->keyframes().at(0)->value()->number(), kBlendMultiply);
    EXPECT_EQ(keyed->keyframes().at(1000)->value()->number(), kBlendColorDodge);

    EXPECT_EQ(BMConvertToZEBlendMode(16), kBlendAdd);
    EXPECT_EQ(BMConvertToZEBlendMode(1), kBlendMultiply);
    EXPECT_EQ(BMConvertToZEBlendMode(17), kBlendNormal);
    EXPECT_EQ(BMConvertToZEBlendMode(-1), kBlendNormal);
}

TEST(BodymovinPaths, VerticesKeepTheirRelativeTangents) {
    PLPathData data;
    ASSERT_TRUE(BMParsePathData(data, parse(R"({"c": true, "v": [[0, 0], [10, 0], [10, 10]],
                        "i": [[0, 0], [0, 0], [0, 0]], "o": [[0, 0], [0, 0], [0, 0]]})")));
    ASSERT_EQ(data.points.size(), 3u);
    EXPECT_TRUE(data.closed);
    EXPECT_EQ(data.commands,
              (std::vector<uint8_t>{PLPathData::kCommandLine, PLPathData::kCommandLine}));
    EXPECT_EQ(data.points[2].vertex, Vec2T<double>(10, 10));

    ASSERT_TRUE(
        BMParsePathData(data, parse(R"({"c": false, "v": [[0, 0], [10, 0]], "i": [[0, 0], [-4, 2]],
                        "o": [[3, 0], [0, 0]]})")));
    ASSERT_EQ(data.points.size(), 2u);
    EXPECT_FALSE(data.closed);
    EXPECT_EQ(data.commands, (std::vector<uint8_t>{PLPathData::kCommandCubic}));
    EXPECT_EQ(data.points[0].outTangent, Vec2T<double>(3, 0));
    EXPECT_EQ(data.points[1].inTangent, Vec2T<double>(-4, 2));

    // Refused: arrays of different lengths, missing arrays. No vertices: an empty path.
    EXPECT_FALSE(BMParsePathData(data, parse(R"({"v": [[0, 0], [1, 1], [2, 2]],
        "i": [[0, 0], [0, 0]], "o": [[0, 0], [0, 0], [0, 0]]})")));
    EXPECT_FALSE(BMParsePathData(data, parse(R"({"v": [], "o": []})")));
    ASSERT_TRUE(BMParsePathData(data, parse(R"({"c": true, "v": [], "i": [], "o": []})")));
    EXPECT_TRUE(data.points.empty());
}

TEST(BodymovinGradients, ColourStopsThenOpacityStopsUpToTheArraysEnd) {
    struct Case {
        const char* array;
        int count;
        std::map<uint32_t, ColorT<float>> colors;
        std::map<uint32_t, float> alphas;
    } cases[] = {
        {"[0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0.5]",
         2,
         {{0, ColorT<float>(1, 0, 0, 1)}, {10000, ColorT<float>(0, 0, 1, 1)}},
         {{0, 1.0f}, {10000, 0.5f}}},
        {"[0.33333, 0, 1, 0]", 1, {{3333, ColorT<float>(0, 1, 0, 1)}}, {}},
        // Shorter than its three colour stops: the stops that are there.
        {"[0, 1, 1, 1, 1, 0, 0]", 3, {{0, ColorT<float>(1, 1, 1, 1)}}, {}},
        // A stray trailing number is no opacity stop; positions outside 0..1 are clamped.
        {"[2, 0, 0, 0, -1, 0.25, 7]", 1, {{10000, ColorT<float>(0, 0, 0, 1)}}, {{0, 0.25f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array);
        GradientProperty::GradientData data;
        BMParseColorStop(data, c.count, parse(c.array));
        ASSERT_EQ(data.colorStops.size(), c.colors.size());
        for (const auto& stop : c.colors) {
            ASSERT_EQ(data.colorStops.count(stop.first), 1u) << stop.first;
            EXPECT_TRUE(sameColor(data.colorStops.at(stop.first), stop.second)) << stop.first;
        }
        EXPECT_EQ(data.alphaStops, c.alphas);
    }
}

}  // namespace
