// ZE2 layer construction: the class from kind and flags, the short keys and timing.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Import/Model/TypeConverter.h"
#include "Render/Import/ZE2/ZE2_LayerConstructor.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLightLayer.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Parses the text and takes ownership of the layer the constructor returns, which may be null. A
// parse failure is recorded but does not stop the call. The layer is built under the tree's root,
// so the tree is declared before the layers in the tests and outlives them.
std::unique_ptr<RenderLayer> build(LayerTestTree& tree, const std::string& text) {
    JsonDocument doc;
    EXPECT_TRUE(JsonReader::Parse(text, doc)) << text;
    return std::unique_ptr<RenderLayer>(ZE2_LayerConstructor::ConstructLayer(&tree.root(), doc));
}

}  // namespace

// Flags are weighed before the kind: 65536 gives a null layer even for kind 2, otherwise a camera.
// Flag 512 turns kind 0 into an adjustment layer but leaves shape (4) and text (3) as they are.
TEST(ZE2LayerConstructor, ClassFromKindAndFlags) {
    LayerTestTree tree(200, 100, 25.0);
    enum Class { kNone, kNull, kAdjustment, kShape, kAV, kLight, kCamera, kText };
    struct Case {
        const char* json;
        Class expected;
    };
    // The kNone rows cover a light without "lt", unknown kinds, a missing or fractional "f", a
    // kind given as a string, and a root that is not an object.
    const Case cases[] = {
        {R"({"l": 2, "f": 65536})", kNull},
        {R"({"l": 0, "f": 512})", kAdjustment},
        {R"({"l": 4, "f": 512})", kShape},
        {R"({"l": 3, "f": 512})", kText},
        {R"({"l": 3, "f": 0})", kText},
        {R"({"l": 0, "f": 0})", kAV},
        {R"({"l": 1, "f": 0, "lt": 2})", kLight},
        {R"({"l": 1, "f": 0})", kNone},
        {R"({"l": 2, "f": 0})", kCamera},
        {R"({"l": 4, "f": 0})", kShape},
        {R"({"l": 9, "f": 0})", kNone},
        {R"({"l": -1, "f": 0})", kNone},
        {R"({"l": 0})", kNone},
        {R"({"l": 0, "f": 1.5})", kNone},
        {R"({"l": "0", "f": 0})", kNone},
        {R"([1])", kNone},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RenderLayer> layer = build(tree, c.json);
        // Borrowed for the casts; the layer is destroyed at the end of each round. Casting a null
        // pointer gives null, so the checks below also catch a layer that was not built.
        RenderLayer* raw = layer.get();
        switch (c.expected) {
            case kNone:
                EXPECT_EQ(raw, nullptr) << c.json;
                break;
            case kNull:
                EXPECT_NE(dynamic_cast<RenderNullLayer*>(raw), nullptr) << c.json;
                break;
            case kAdjustment:
                EXPECT_NE(dynamic_cast<RenderAdjustmentLayer*>(raw), nullptr) << c.json;
                break;
            case kShape:
                EXPECT_NE(dynamic_cast<RenderShapeLayer*>(raw), nullptr) << c.json;
                break;
            case kText:
                EXPECT_NE(dynamic_cast<RenderTextLayer*>(raw), nullptr) << c.json;
                break;
            case kAV:
                ASSERT_NE(dynamic_cast<RenderAVLayer*>(raw), nullptr) << c.json;
                // A cast to RenderAVLayer also succeeds for classes derived from it, so the
                // adjustment class has to be ruled out separately.
                EXPECT_EQ(dynamic_cast<RenderAdjustmentLayer*>(raw), nullptr) << c.json;
                break;
            case kLight:
                // Asserted because the next line dereferences the same cast; a failure here ends
                // the whole test, not just this case.
                ASSERT_NE(dynamic_cast<RenderLightLayer*>(raw), nullptr) << c.json;
                EXPECT_EQ(dynamic_cast<RenderLightLayer*>(raw)->lightType(), 2);
                break;
            case kCamera:
                EXPECT_NE(dynamic_cast<RenderCameraLayer*>(raw), nullptr) << c.json;
                break;
        }
    }
}

// Sets each short key to a value of its own, so that a mix-up between two of them would show.
TEST(ZE2LayerConstructor, KeysAndTiming) {
    LayerTestTree tree(200, 100, 25.0);
    std::unique_ptr<RenderLayer> layer = build(tree, R"({"l": 0, "f": 4, "a": 7, "ui_key": "k1",
        "s": "src", "p": 12, "e": 2.0, "t": [3, 0, 2], "r": [0.5, 1, 2]})");
    auto* av = dynamic_cast<RenderAVLayer*>(layer.get());
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(av->layerFlags(), 4);
    // Numeric ids become text: "a" 7 gives "7" here and "p" 12 gives "12" below.
    EXPECT_EQ(av->layerID(), "7");
    EXPECT_EQ(av->uiKey(), "k1");
    EXPECT_EQ(av->sourceID(), "src");
    EXPECT_EQ(av->linkedLayerID(), "12");
    EXPECT_DOUBLE_EQ(av->stretch(), 2.0);
    // The first element of "t" is the transfer mode and the third the matte type. Going through
    // the converter checks that the 3 reached it, not what it maps to.
    EXPECT_EQ(av->blendMode(), TypeConverter::ConvertTransferToBlendMode(3));
    EXPECT_EQ(av->matteType(), 2);
    // "r" holds start, in point and duration in seconds, in that order.
    EXPECT_DOUBLE_EQ(av->layerStartTime().seconds(), 0.5);
    EXPECT_DOUBLE_EQ(av->layerInPoint().seconds(), 1.0);
    EXPECT_DOUBLE_EQ(av->layerDuration().seconds(), 2.0);
    // The JSON names no frame rate; 25 comes from the tree.
    EXPECT_DOUBLE_EQ(av->layerInPoint().fps(), 25.0);

    // A string id is taken as written; short "t" and "r" arrays and an empty source change
    // nothing.
    std::unique_ptr<RenderLayer> other =
        build(tree, R"({"l": 0, "f": 0, "a": "7", "s": "", "t": [1, 5], "r": [1, 2]})");
    auto* plain = dynamic_cast<RenderAVLayer*>(other.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->layerID(), "7");
    EXPECT_TRUE(plain->sourceID().empty());
    // A freshly built layer supplies the default, so the check holds whatever that default is.
    EXPECT_EQ(plain->blendMode(), RenderAVLayer(&tree.root()).blendMode());
    EXPECT_EQ(plain->matteType(), 0);
}
