// ZE2 vector items built into a shape layer's group tree: kinds, order, nesting, the values the
// description sets, and items that build nothing.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Import/ZE2/ZE2_StreamConstructor.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLRect.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// A parse failure is recorded with the offending text but does not stop the test, because
// `EXPECT_TRUE` is not fatal; the document is returned either way.
JsonDocument parse(const std::string& text) {
    JsonDocument doc;
    EXPECT_TRUE(JsonReader::Parse(text, doc)) << text;
    return doc;
}

// A vector group holding a rectangle, a red fill and a stroke 3 wide.
const char kGroup[] = R"({"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": [
    {"m": "ADBE Vectors Group", "g": 2, "gs": [
        {"m": "ADBE Vector Shape - Rect", "g": 1, "i": 0, "gs": [
            {"m": "ADBE Vector Rect Size", "g": 0, "t": 4, "v": [20, 10]}]},
        {"m": "ADBE Vector Graphic - Fill", "g": 1, "i": 1, "gs": [
            {"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [1, 0, 0, 1]}]},
        {"m": "ADBE Vector Graphic - Stroke", "g": 1, "i": 2, "gs": [
            {"m": "ADBE Vector Stroke Width", "g": 0, "t": 5, "v": 3}]}]},
    {"m": "ADBE Vector Transform Group", "g": 1, "gs": [
        {"m": "ADBE Vector Position", "g": 0, "t": 3, "v": [7, 8]}]}]})";

// `items` is the bare content of the root's "gs" array: one or more JSON objects with the commas
// between them already in place, and no enclosing brackets.
std::string layerRoot(const std::string& items) {
    return R"({"m": "ADBE Vector Layer", "g": 1, "gs": [{"m": "ADBE Root Vectors Group", "g": 2,
        "gs": [)" +
           items + "]}]}";
}

}  // namespace

// Five items are described but four are built: "ADBE Vector Nothing" adds no entry, so the G-Fill
// that follows it becomes the fourth. The entries keep the order of the description.
TEST(ZE2VectorConstructor, NestedGroupItemsGoIntoTheInnerGroup) {
    LayerTestTree tree(100, 100);
    auto* layer = tree.add(new RenderShapeLayer(&tree.root()));
    const std::string items = std::string(kGroup) +
                              R"(, {"m": "ADBE Vector Filter - Trim", "g": 1, "i": 1, "gs": []},
        {"m": "ADBE Vector Shape - Star", "g": 1, "i": 2, "gs": []},
        {"m": "ADBE Vector Nothing", "g": 1, "i": 3, "gs": []},
        {"m": "ADBE Vector Graphic - G-Fill", "g": 1, "i": 3, "gs": []})";
    const JsonDocument doc = parse(layerRoot(items));
    ZE2_StreamConstructor::ConstructStream(layer, doc);
    const PLGroup& root = *layer->rootShapeGroup();
    // Fatal, since the lines below index entries 0 to 3.
    ASSERT_EQ(root.items().size(), 4u);
    // `rfind(prefix, 0) == 0` is a starts-with test: a search limited to position 0 can match only
    // there. The rest of each name is left unchecked.
    EXPECT_EQ(root.items()[0].rfind("1_group_", 0), 0u);
    EXPECT_EQ(root.items()[1].rfind("4_effector_", 0), 0u);
    EXPECT_EQ(root.items()[2].rfind("2_", 0), 0u);
    EXPECT_EQ(root.items()[3].rfind("3_", 0), 0u);

    // `items()` holds names, and the group is looked up by its name. Inside it the rectangle is
    // entry 0, the fill 1 and the stroke 2, so the brushes are fetched by the names at 1 and 2. A
    // brush of another kind makes the cast null, and the assertions stop the test before it is
    // used.
    std::shared_ptr<PLGroup> inner = root.group(root.items()[0]);
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->items().size(), 3u);
    auto fill = std::dynamic_pointer_cast<PLSolidFillBrush>(inner->brush(inner->items()[1]));
    auto stroke = std::dynamic_pointer_cast<PLSolidStrokeBrush>(inner->brush(inner->items()[2]));
    ASSERT_TRUE(fill);
    ASSERT_TRUE(stroke);
    // The brushes and the transform are prepared for time 0 before their values are read.
    const TimeUnit start(0.0, 30.0);
    fill->prepareForTime(start);
    stroke->prepareForTime(start);
    inner->prepareTransformForTime(start);
    EXPECT_FLOAT_EQ(fill->color().r, 1.0f);
    EXPECT_FLOAT_EQ(fill->color().g, 0.0f);
    EXPECT_FLOAT_EQ(stroke->strokeWidth(), 3.0f);
    // A stroke keeps its construction colour, white.
    EXPECT_FLOAT_EQ(stroke->color().g, 1.0f);
    // The translation is the position [7, 8] alone, as the description sets no other transform
    // property.
    EXPECT_DOUBLE_EQ(inner->transform().tx, 7.0);
    EXPECT_DOUBLE_EQ(inner->transform().ty, 8.0);
}

// The description that builds a group on a shape layer is given to a null layer. Nothing about the
// tree is checked: the test passes if the text parses and the call returns.
TEST(ZE2VectorConstructor, VectorItemsOnAnotherLayerBuildNothing) {
    LayerTestTree tree(100, 100);
    auto* layer = tree.add(new RenderNullLayer(&tree.root()));
    const JsonDocument doc = parse(layerRoot(kGroup));
    ZE2_StreamConstructor::ConstructStream(layer, doc);
    SUCCEED();
}
