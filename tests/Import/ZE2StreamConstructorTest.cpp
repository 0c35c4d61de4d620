// ZE2 stream construction from inline descriptions: defaults and keys of keyframe streams,
// flags, kinds, separated position, markers, effects, masks and layer styles.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Properties/GradientProperty.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/ZE2_ValueLoader.h"
#include "Render/Import/ZE2/ZE2_AnimationConstructor.h"
#include "Render/Import/ZE2/ZE2_StreamConstructor.h"
#include "Render/Text/TextDocument.h"
#include "Render/Tree/Layers/LayerTimeExtendData.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLayerStyleRegistrar.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectRegistrar.h"
#include "support/LayerTestTree.h"
#include "support/TextCount.h"
#include "support/TreeTestEffects.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Feeds small JSON descriptions to the ZE2 constructors and loaders and checks the layers, streams
// and values that result. Most stream tests parse a node tree, hand it to ConstructStream with a
// layer from a LayerTestTree, then look the streams up again by match name and read their
// defaults, flags or keys. The animation tests pass key arrays straight to a bare stream or a
// layer, and the value tests call the loader alone. The test effect and style are registered by
// namespace-scope objects, so their names are known before a test body runs.
class PlainTestStyle : public RenderLayerStyle {
public:
    // The JSON in the tests spells this name out as literal text, so a change here must be
    // repeated there or the style is no longer found.
    static constexpr const char* kName = "zeTestStyle/enabled";
    explicit PlainTestStyle(RenderAVLayer* layer) : RenderLayerStyle(layer, kName, 3) {}
    PlainTestStyle(const PlainTestStyle& other) = default;
};

// Effects and styles are created from the match names in the JSON, and these registrations are
// what make the two test names resolvable. "Not registered" and "unknownStyle/enabled" are left
// without one on purpose, to exercise the skipping of unknown names.
RenderEffectRegistrar<InvertTestEffect> InvertHelper(InvertTestEffect::kMatchName);
RenderLayerStyleRegistrar<PlainTestStyle> PlainStyleHelper(PlainTestStyle::kName);

constexpr double kFps = 30.0;

// A function that returns a value cannot use ASSERT_TRUE, so a parse failure is recorded with the
// offending text and the test goes on with whatever document is left.
JsonDocument parse(const std::string& text) {
    JsonDocument doc;
    EXPECT_TRUE(JsonReader::Parse(text, doc)) << text;
    return doc;
}

// The layer's root node with one transform child holding the given stream nodes.
std::string transformRoot(const std::string& streams, const std::string& root = "ADBE AV Layer") {
    // The streams text is pasted between the brackets as it is, so several nodes must bring their
    // own separating commas.
    return R"({"m": ")" + root +
           R"(", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [)" + streams + "]}]}";
}

// Gives null when the transform group is missing, when the stream is missing, or when it is not a
// keyframe stream; the casts pass a null pointer through. Callers that expect a stream assert on
// the result before reading it, or dereference it directly where an earlier test covers its
// existence.
std::shared_ptr<KeyframeStream> transformStream(RenderLayer* layer, const std::string& name) {
    auto group = std::dynamic_pointer_cast<NamedGroupStream>(
        layer->streamGroup()->stream("ADBE Transform Group"));
    if (!group) return nullptr;
    return std::dynamic_pointer_cast<KeyframeStream>(group->stream(name));
}

// Times are in seconds. With the defaults the layer covers 0..5 s, which the marker tests rely on:
// a marker at 1 s or 4 s is inside and one at 6 s is outside. The layer is built on the tree's
// root, so use the pointer only while the tree is in scope.
RenderLayer* nullLayer(LayerTestTree& tree, double in = 0.0, double start = 0.0,
                       double duration = 5.0, double stretch = 1.0) {
    RenderLayer* layer = tree.add(new RenderNullLayer(&tree.root()));
    layer->setLayerStartTime(TimeUnit(start, kFps));
    layer->setLayerInPoint(TimeUnit(in, kFps));
    layer->setLayerDuration(TimeUnit(duration, kFps));
    layer->setStretch(stretch);
    return layer;
}

// The time is in milliseconds. A missing value reads as -1, which differs from the expected
// number, so the comparison fails instead of dereferencing null.
double numberAt(const std::shared_ptr<KeyframeStream>& stream, int64_t ms) {
    std::shared_ptr<PropertyValue> value = stream->progress(ms);
    return value ? value->number() : -1.0;
}

}  // namespace

TEST(ZE2StreamConstructor, DefaultValueKeysAndFlags) {
    LayerTestTree tree(200, 100, kFps);
    RenderLayer* layer = nullLayer(tree);
    // Opacity: "v" only. Rotation: "k" wins over "v". Scale: flags replaced, a value of the wrong
    // shape leaves the default. Anchor: kind 1 on a keyframe stream is skipped.
    const JsonDocument doc = parse(transformRoot(R"(
        {"m": "ADBE Opacity", "g": 0, "t": 5, "v": 50},
        {"m": "ADBE Rotate Z", "g": 0, "t": 5, "v": 7,
         "k": [{"t": 0, "i": 1, "v": 10}, {"t": 1, "i": 1, "v": 30}]},
        {"m": "ADBE Scale", "g": 0, "f": 0, "t": 2, "v": [1, 2]},
        {"m": "ADBE Anchor Point", "g": 1, "t": 1, "v": [5, 5, 5]},
        {"m": 3, "g": 0, "t": 5, "v": 1},
        "not a node"
    )"));
    // The last two nodes, one with a numeric name and one that is a bare string, must be passed
    // over without disturbing the valid nodes before them.
    ZE2_StreamConstructor::ConstructStream(layer, doc);

    const auto opacity = transformStream(layer, "ADBE Opacity");
    ASSERT_TRUE(opacity);
    EXPECT_DOUBLE_EQ(opacity->defaultValue()->number(), 50.0);
    // A plain "v" becomes the default value and adds no key.
    EXPECT_EQ(opacity->keyframeSize(), 0);

    const auto rotation = transformStream(layer, "ADBE Rotate Z");
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->keyframeSize(), 2);
    // Key times are given in seconds and read back in milliseconds: 500 is halfway between 10 at 0
    // and 30 at 1000, so 10 + 0.5 x 20 = 20. Had "v" won, the result would be 7.
    EXPECT_NEAR(numberAt(rotation, 500), 20.0, 1e-4);

    const auto scale = transformStream(layer, "ADBE Scale");
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->flags(), 0u);
    // The enabled state follows the flags, so "f": 0 also switches the stream off.
    EXPECT_FALSE(scale->enabled());
    const Vec3T<float> scaleDefault = scale->defaultValue()->vec3();
    // Kind 2 needs three numbers and the node gives two, so the built-in scale of 100 survives
    // even though the same node's flags were applied.
    EXPECT_FLOAT_EQ(scaleDefault.x, 100.0f);

    const auto anchor = transformStream(layer, "ADBE Anchor Point");
    ASSERT_TRUE(anchor);
    const Vec3T<float> anchorDefault = anchor->defaultValue()->vec3();
    // The node's "g": 1 does not fit a keyframe stream, so its 5 is never taken and the anchor
    // stays at 0.
    EXPECT_FLOAT_EQ(anchorDefault.x, 0.0f);
}

// The root's name has to be present but need not match the layer's own. Both documents go to the
// same layer, one after the other, so the second check also shows that a rejected root leaves
// earlier values alone.
TEST(ZE2StreamConstructor, RootNameMismatchStillFillsAndMissingNameFillsNothing) {
    LayerTestTree tree(200, 100, kFps);
    RenderLayer* layer = nullLayer(tree);
    const JsonDocument other =
        parse(transformRoot(R"({"m": "ADBE Opacity", "g": 0, "t": 5, "v": 25})", "Other"));
    ZE2_StreamConstructor::ConstructStream(layer, other);
    EXPECT_DOUBLE_EQ(transformStream(layer, "ADBE Opacity")->defaultValue()->number(), 25.0);

    const JsonDocument nameless = parse(
        R"({"g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Opacity", "g": 0, "t": 5, "v": 75}]}]})");
    ZE2_StreamConstructor::ConstructStream(layer, nameless);
    // Still 25 from the first document; a nameless root that was accepted would have made this 75.
    EXPECT_DOUBLE_EQ(transformStream(layer, "ADBE Opacity")->defaultValue()->number(), 25.0);
}

// One component stream in the description is enough to switch the layer to separate position,
// while the combined stream leaves it joined.
TEST(ZE2StreamConstructor, SeparatedPositionDimensions) {
    struct Case {
        const char* stream;
        bool separate;
    };
    const Case cases[] = {
        {"ADBE Position_0", true}, {"ADBE Position_1", true}, {"ADBE Position", false}};
    for (const Case& c : cases) {
        // A new tree for each case keeps the separation set by one case from leaking into the
        // next.
        LayerTestTree tree(200, 100, kFps);
        RenderLayer* layer = nullLayer(tree);
        // The kind decides the shape of the value: kind 1 takes an array of three numbers, kind 5
        // a single number.
        const int type = std::string(c.stream) == "ADBE Position" ? 1 : 5;
        const std::string value = type == 1 ? "[1, 2, 3]" : "4";
        const JsonDocument doc =
            parse(transformRoot(std::string(R"({"m": ")") + c.stream + R"(", "g": 0, "t": )" +
                                std::to_string(type) + R"(, "v": )" + value + "}"));
        ZE2_StreamConstructor::ConstructStream(layer, doc);
        EXPECT_EQ(layer->transformManager()->separatePosition(), c.separate) << c.stream;
    }
}

TEST(ZE2AnimationConstructor, KeyTimesInterpolationAndTangents) {
    // The kind given to the stream, 1, is the same one passed to AddKeyframes below, so
    // three-number values fit it.
    auto stream = std::make_shared<KeyframeStream>("ADBE Position", "Position", 1);
    const JsonDocument keys = parse(R"([
        {"t": 0.0005, "i": 1, "v": [0, 0, 0]},
        {"t": 1.9999, "i": 2, "v": [10, 0, 0], "e": [0.5, 0.1, 0.5, 0.9], "s": [1, 2, 3, 4]},
        {"t": 3, "i": 2, "v": [20, 0, 0], "e": [0.5, 0.1, 0.5], "s": [1, 2, 3, 4, 5]},
        {"t": 4, "i": 3, "v": [30, 0, 0], "s": [1, 2, 3, 4, 5, 6]},
        {"t": 5, "i": 1, "v": [1, 2]},
        {"t": 1e300, "i": 1, "v": [0, 0, 0]},
        {"t": "6", "i": 1, "v": [0, 0, 0]},
        {"t": 7, "i": 1.5, "v": [0, 0, 0]},
        {"t": 8, "i": 1}
    ])");
    // The result counts the keys accepted. Of nine entries the last five are dropped one by one
    // without ending the loop: a value of two numbers, a time too large for milliseconds, a time
    // given as a string, a fractional "i", and a missing value.
    EXPECT_EQ(ZE2_AnimationConstructor::AddKeyframes(stream, 1, keys, "ADBE Position", false), 4);
    const KeyframeStream::KeyframeMap map = stream->keyframes();
    ASSERT_EQ(map.size(), 4u);
    // Seconds are cut to whole milliseconds, not rounded: 0.0005 s is 0.5 ms and lands at 0, and
    // 1.9999 s is 1999.9 ms and lands at 1999.
    ASSERT_TRUE(map.count(0) && map.count(1999) && map.count(3000) && map.count(4000));
    EXPECT_EQ(map.at(0)->interpolatorType(), 1);
    // An "i" of 2 with a four-number "e" is stored as interpolator type 32.
    EXPECT_EQ(map.at(1999)->interpolatorType(), 32);
    EXPECT_TRUE(map.at(1999)->hasSpatialPath());
    // Four numbers in "s" are two 2D tangents, in then out, with z filled in as 0. Six numbers are
    // two 3D tangents, which is why the key at 4000 has an out tangent z of 6.
    const Vec3T<float> in = map.at(1999)->spatialInTangent();
    const Vec3T<float> out = map.at(1999)->spatialOutTangent();
    EXPECT_FLOAT_EQ(in.x, 1.0f);
    EXPECT_FLOAT_EQ(in.y, 2.0f);
    EXPECT_FLOAT_EQ(in.z, 0.0f);
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    EXPECT_FLOAT_EQ(out.y, 4.0f);
    // "e" of three elements: linear; "s" of five: no spatial tangents.
    EXPECT_EQ(map.at(3000)->interpolatorType(), 1);
    EXPECT_FALSE(map.at(3000)->hasSpatialPath());
    // An "i" of 3 is stored as type 0, the hold type, and the key still keeps its spatial
    // tangents.
    EXPECT_EQ(map.at(4000)->interpolatorType(), 0);
    EXPECT_TRUE(map.at(4000)->hasSpatialPath());
    EXPECT_FLOAT_EQ(map.at(4000)->spatialOutTangent().z, 6.0f);
    // Hold keys in between: the value before the key at 4 s stays 20 after 3 s... linear to it.
    std::shared_ptr<PropertyValue> held = stream->progress(4500);
    ASSERT_TRUE(held);
    // 4500 ms lies past the last key, so the stream stays at that key's value.
    EXPECT_FLOAT_EQ(held->vec3().x, 30.0f);
}

TEST(ZE2AnimationConstructor, HoldMakesEveryKeyHoldWithoutTangents) {
    auto stream = std::make_shared<KeyframeStream>("ADBE Position", "Position", 1);
    const JsonDocument keys = parse(R"([
        {"t": 0, "i": 1, "v": [300, 0, 0], "s": [1, 2, 3, 4]},
        {"t": 0.5, "i": 2, "v": [200, 0, 0], "e": [0.5, 0.1, 0.5, 0.9]}
    ])");
    // The final argument forces hold on the whole stream. It overrides the "i" of both keys and
    // discards the "s" of the first and the "e" of the second.
    EXPECT_EQ(ZE2_AnimationConstructor::AddKeyframes(stream, 1, keys, "ADBE Position", true), 2);
    for (const auto& entry : stream->keyframes()) {
        EXPECT_EQ(entry.second->interpolatorType(), 0);
        EXPECT_FALSE(entry.second->hasSpatialPath());
    }
    // The two reads sit on either side of the second key. Under linear interpolation 499 ms would
    // give 300 - 100 x 499 / 500 = 200.2, so an exact 300 proves the value is held until the key
    // itself.
    EXPECT_FLOAT_EQ(stream->progress(499)->vec3().x, 300.0f);
    EXPECT_FLOAT_EQ(stream->progress(500)->vec3().x, 200.0f);
}

// All markers of a layer are folded into one record, and the return value says whether any of them
// was recognised. In the swapped case the markers at 1 s and 4 s on a 0..5 s layer give a head of
// 1 - 0 = 1 and a tail of 5 - 4 = 1; without the swap both would be 4.
TEST(ZE2AnimationConstructor, MarkerKeysSetOneRecord) {
    struct Case {
        const char* keys;
        // False means that the call returns false and the layer keeps no record at all, which
        // differs from a record whose durations are 0.
        bool set;
        int mode;
        // Head and tail are lengths in seconds measured from the layer's start and end, not marker
        // times.
        double head;
        double tail;
        bool separation;
    };
    const Case cases[] = {
        // Out before in: they swap.
        {R"([{"t": 1, "v": {"c": "$$ze_out_stretch$$", "t": 0}},
             {"t": 4, "v": {"c": "$$ze_in_stretch$$", "t": 0}}])",
         true, 0, 1.0, 1.0, false},
        {R"([{"t": 2, "v": {"c": "$$ze_timeloop$$", "t": 0}},
             {"t": 2, "v": {"c": "$$ze_separation$$", "t": 0}}])",
         true, 1, 0.0, 0.0, true},
        // A marker at time 0 or outside the layer counts as no time.
        {R"([{"t": 0, "v": {"c": "$$ze_in_stretch$$", "t": 0}},
             {"t": 6, "v": {"c": "$$ze_out_stretch$$", "t": 0}}])",
         true, 0, 0.0, 0.0, false},
        {R"([{"t": 1, "v": {"c": "something else", "t": 0}}])", false, 0, 0.0, 0.0, false},
        {R"([{"t": 1, "v": {"c": "$$ze_oneshot$$"}}])", false, 0, 0.0, 0.0, false},
        {R"([])", false, 0, 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        LayerTestTree tree(200, 100, kFps);
        RenderLayer* layer = nullLayer(tree);
        const JsonDocument keys = parse(c.keys);
        EXPECT_EQ(ZE2_AnimationConstructor::ParseTimeExtendData(layer, keys), c.set) << c.keys;
        // Without a record there is nothing to compare, and the reads below would dereference
        // null.
        if (!c.set) {
            EXPECT_FALSE(layer->timeExtendData()) << c.keys;
            continue;
        }
        ASSERT_TRUE(layer->timeExtendData()) << c.keys;
        EXPECT_EQ(layer->timeExtendData()->mode, c.mode) << c.keys;
        EXPECT_NEAR(layer->timeExtendData()->headDuration, c.head, 1e-9) << c.keys;
        EXPECT_NEAR(layer->timeExtendData()->tailDuration, c.tail, 1e-9) << c.keys;
        EXPECT_EQ(layer->timeExtendData()->separation, c.separation) << c.keys;
    }
}

// Here a single marker sits in the layer's node tree and goes through ConstructStream, instead of
// arriving as a key array. A recognised marker outside the layer still sets a record, but with a
// head of 0.
TEST(ZE2StreamConstructor, MarkerNodesSetTheLayersExtension) {
    struct Case {
        const char* comment;
        double time;
        double stretch;
        bool set;
        int mode;
        double head;
    };
    const Case cases[] = {
        {"$$ze_in_stretch$$", 1.0, 1.0, true, 0, 1.0},
        {"$$ze_in_stretch$$", 6.0, 1.0, true, 0, 0.0},
        {"$$ze_stretch$$", 1.0, 1.0, true, 0, 0.0},
        {"$$ze_custom$$", 1.0, 1.0, true, 3, 0.0},
        {"other", 1.0, 1.0, false, 0, 0.0},
        // Stretch 0: an invisible layer has no ends to keep.
        {"$$ze_in_stretch$$", 1.0, 0.0, false, 0, 0.0},
        {"$$ze_stretch$$", 1.0, 0.0, false, 0, 0.0},
        {"$$ze_timeloop$$", 1.0, 0.0, false, 0, 0.0},
    };
    for (const Case& c : cases) {
        LayerTestTree tree(200, 100, kFps);
        RenderLayer* layer = nullLayer(tree, 0.0, 0.0, 5.0, c.stretch);
        // The marker's time is the "t" inside the value, next to the comment, whereas in a key
        // array it is the "t" of the key.
        const std::string root =
            std::string(R"({"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Marker", "g": 0,
            "v": {"c": ")") +
            c.comment + R"(", "t": )" + std::to_string(c.time) + "}}]}";
        const JsonDocument doc = parse(root);
        ZE2_StreamConstructor::ConstructStream(layer, doc);
        // This must be an assertion: the lines after it read the record, so a wrong null has to
        // end the test here.
        ASSERT_EQ(static_cast<bool>(layer->timeExtendData()), c.set) << c.comment;
        if (!c.set) continue;
        EXPECT_EQ(layer->timeExtendData()->mode, c.mode) << c.comment;
        EXPECT_NEAR(layer->timeExtendData()->headDuration, c.head, 1e-9) << c.comment;
    }
}

TEST(ZE2StreamConstructor, EffectsMasksAndStyles) {
    LayerTestTree tree(200, 100, kFps);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    const JsonDocument doc = parse(R"({"m": "ADBE AV Layer", "g": 1, "gs": [
        {"m": "ADBE Effect Parade", "g": 2, "gs": [
            {"m": "TL_Test_Invert", "g": 1, "i": 0, "f": 0, "s": [1920, 1080], "gs": [
                {"m": "TL_Test_Invert-0001", "g": 0, "t": 5, "v": 0.25}]},
            {"m": "TL_Test_Invert", "g": 2, "i": 1, "gs": []},
            {"m": "TL_Test_Invert", "g": 1, "i": 1},
            {"m": "Not registered", "g": 1, "i": 1, "gs": []}
        ]},
        {"m": "ADBE Mask Parade", "g": 2, "gs": [
            {"m": "ADBE Mask Atom", "g": 1, "i": 0, "mm": 2, "mi": true, "gs": [
                {"m": "ADBE Mask Opacity", "g": 0, "t": 5, "v": 40}]},
            {"m": "ADBE Mask Atom", "g": 1, "i": 1, "mm": 1, "mi": 1, "gs": []}
        ]},
        {"m": "ADBE Layer Styles", "g": 1, "gs": [
            {"m": "zeTestStyle/enabled", "g": 1, "gs": []},
            {"m": "unknownStyle/enabled", "g": 1, "gs": []}
        ]}
    ]})");
    // The log is captured around the construction so that the warnings can be counted; the layer
    // is filled during the same call.
    const std::string log =
        CapturedStdout([&] { ZE2_StreamConstructor::ConstructStream(layer, doc); });
    // The skipped effect is reported once, as a warning.
    EXPECT_EQ(
        CountOccurrences(log, "[WARNING] [TolvaneCore] : Unsupported effect: 'Not registered'"), 1u)
        << log;

    // Only the first of the four entries becomes an effect. The second has "g": 2 instead of 1,
    // the third has no "gs", and the fourth has an unregistered name.
    ASSERT_EQ(layer->effects().size(), 1u);
    RenderEffect* effect = layer->effects()[0];
    EXPECT_EQ(effect->matchName(), InvertTestEffect::kMatchName);
    // The pair comes from the effect node's "s".
    EXPECT_EQ(effect->originalDataRatio().x, 1920);
    EXPECT_EQ(effect->originalDataRatio().y, 1080);
    // The "f": 0 on the effect node reaches the effect's own stream group, yet its child stream is
    // still filled, as the amount below shows.
    EXPECT_FALSE(effect->streamGroup()->enabled());
    auto amount = std::dynamic_pointer_cast<KeyframeStream>(
        effect->streamGroup()->stream("TL_Test_Invert-0001"));
    ASSERT_TRUE(amount);
    EXPECT_DOUBLE_EQ(amount->defaultValue()->number(), 0.25);

    // The second mask is dropped because its "mi" is the number 1 and not a boolean.
    ASSERT_EQ(layer->maskGroup()->masks().size(), 1u);
    const std::shared_ptr<MaskPath>& mask = layer->maskGroup()->masks()[0];
    EXPECT_EQ(mask->mode(), 2);
    EXPECT_TRUE(mask->inverted());
    auto maskOpacity =
        std::dynamic_pointer_cast<KeyframeStream>(mask->streamGroup()->stream("ADBE Mask Opacity"));
    ASSERT_TRUE(maskOpacity);
    EXPECT_DOUBLE_EQ(maskOpacity->defaultValue()->number(), 40.0);

    auto styles = std::dynamic_pointer_cast<NamedGroupStream>(
        layer->streamGroup()->stream("ADBE Layer Styles"));
    ASSERT_TRUE(styles);
    // An unknown style is left out without affecting the known one beside it.
    EXPECT_TRUE(styles->stream(PlainTestStyle::kName));
    EXPECT_FALSE(styles->stream("unknownStyle/enabled"));
}

// The style is registered and its node is well formed, so the kind of layer is the only thing that
// can keep it out.
TEST(ZE2StreamConstructor, StylesOnlyOnAVLayers) {
    LayerTestTree tree(200, 100, kFps);
    RenderLayer* layer = nullLayer(tree);
    const JsonDocument doc = parse(R"({"m": "ADBE AV Layer", "g": 1, "gs": [
        {"m": "ADBE Layer Styles", "g": 1, "gs": [{"m": "zeTestStyle/enabled", "g": 1, "gs": []}]}
    ]})");
    ZE2_StreamConstructor::ConstructStream(layer, doc);
    auto styles = std::dynamic_pointer_cast<NamedGroupStream>(
        layer->streamGroup()->stream("ADBE Layer Styles"));
    // A null layer has no style group at all, or none that holds the style.
    if (styles) {
        EXPECT_FALSE(styles->stream(PlainTestStyle::kName));
    }
}

TEST(ZE2ValueLoader, StructuredValuesByMatchName) {
    const JsonDocument gradient = parse(R"({"c": [0, 1, 0, 0, 1, 0, 0, 1]})");
    // The kind is 0 here, so the match name alone selects the gradient reader. The eight numbers
    // in "c" make two stops of four numbers each.
    std::shared_ptr<PropertyValue> value =
        ZE2_ValueLoader::LoadStreamValue(0, gradient, "ADBE Vector Grad Colors");
    // Casting a null pointer gives null, so a value that failed to load is caught by the same
    // assertion as one of the wrong type.
    auto* read = dynamic_cast<GradientProperty*>(value.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->value().colorStops.size(), 2u);
    // Code 7 on a name that carries no structured value, and code 8: nothing.
    EXPECT_FALSE(ZE2_ValueLoader::LoadStreamValue(7, gradient, "ADBE Opacity"));
    // The same name and data load with code 0, so the code itself is what is refused.
    EXPECT_FALSE(ZE2_ValueLoader::LoadStreamValue(8, gradient, "ADBE Vector Grad Colors"));
}

// The ui object overwrites the documents' settings instead of merging with them: a member it lacks
// or mistypes is set to its default. The document starts with a maximum of 7, yet {"adapt": true}
// ends at 1000. A negative maximum becomes 0.
TEST(ZE2ValueLoader, TextUiSetsEveryDocumentOrTheDefault) {
    const JsonDocument document = parse(R"({"c": "hi", "m": 7, "a": false, "sls": true})");
    const std::shared_ptr<PropertyValue> start = ZE2_ValueLoader::LoadTextDocument(document);
    ASSERT_TRUE(start);
    struct Case {
        const char* ui;
        // With no keys the default value is the one checked; with keys, the document in each key
        // is.
        int keys;
        uint32_t max;
        bool adapt;
    };
    const Case cases[] = {
        {R"({"adapt": true})", 3, 1000, true},
        {R"({"max": 20})", 2, 20, false},
        {R"({"max": 20, "adapt": "yes"})", 0, 20, false},  // a mistyped member keeps its default
        {R"({"max": -4, "adapt": true})", 0, 0, true},
    };
    for (const Case& c : cases) {
        auto stream = std::make_shared<KeyframeStream>("ADBE Text Document", "Source Text",
                                                       PropertyValue::kTextDocument);
        stream->setDefaultValue(*start);
        // Keys land at 0, 500 and 1000 ms, each starting from the same document.
        for (int i = 0; i < c.keys; ++i) stream->addKeyframe(i * 500, *start, 0);
        ZE2_ValueLoader::loadTextUi(parse(c.ui), stream);
        std::vector<std::shared_ptr<PropertyValue>> values;
        if (c.keys == 0) values.push_back(stream->defaultValue());
        for (const auto& entry : stream->keyframes()) values.push_back(entry.second->value());
        for (const auto& value : values) {
            const TextDocument* read = value->payload<TextDocument>();
            ASSERT_NE(read, nullptr) << c.ui;
            EXPECT_EQ(read->maxCount, c.max) << c.ui;
            EXPECT_EQ(read->adaptive, c.adapt) << c.ui;
            // The document was loaded with "sls" true and no ui here mentions it, so this flag too
            // falls back to false, while the text itself is kept.
            EXPECT_FALSE(read->standardLineSpace) << c.ui;
            EXPECT_EQ(read->content, "hi") << c.ui;
        }
    }
    // Not an object: the stream is untouched.
    auto stream = std::make_shared<KeyframeStream>("ADBE Text Document", "Source Text",
                                                   PropertyValue::kTextDocument);
    stream->setDefaultValue(*start);
    ZE2_ValueLoader::loadTextUi(parse("[1]"), stream);
    // The 7 is the document's own "m"; a fallback to the ui defaults would have left 1000.
    EXPECT_EQ(stream->defaultValue()->payload<TextDocument>()->maxCount, 7u);
}
