// The ZE1 loaders of the geometric effects and transitions: the corner pin (under each of its
// names) and the motion tile take "data" as a flat array of defaults or a per-frame data file;
// the reflect and the venetian blinds as an array or a data file of named members, each an index
// object that replaces its stream's keys; the Bezier warp from the "corner" member of an object.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE1/ZE1_LayerConstructor.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/RenderEffect.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using TolvaneTest::TemplateFolder;

namespace {

// The composition has no layers, because the test builds its single layer by hand; the template
// supplies the solid "red" that this layer names as source, and the 25 fps that make one frame
// last 40 ms.
const char kTemplate[] = R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main",
    "fps": 25, "duration": 50,
    "comps": [{"name": "main", "fps": 25, "duration": 50, "size": [100, 50], "layers": []}],
    "assets": [{"key": "red", "type": 4, "name": "#FFFF0000", "size": [4, 4]}]})";

std::shared_ptr<KeyframeStream> stream(const RenderEffect* effect, const std::string& key) {
    return effect->streamGroup()->getKeyframeStreamByMatchName(key);
}

// A key the effect does not have gives null here instead of a crash, and the two helpers below
// turn that into a fallback value.
std::shared_ptr<PropertyValue> valueAt(const RenderEffect* effect, const std::string& key,
                                       int64_t ms) {
    std::shared_ptr<KeyframeStream> s = stream(effect, key);
    return s ? s->progress(ms) : nullptr;
}

// The fallback of -1 is not among the numbers expected below, so a missing stream shows up as a
// failed comparison.
double numberAt(const RenderEffect* effect, const std::string& key, int64_t ms) {
    auto value = valueAt(effect, key, ms);
    return value ? value->number() : -1.0;
}

// No row of the points table expects (-1, -1), so this fallback cannot pass for a loaded point.
Vec2T<float> pointAt(const RenderEffect* effect, const std::string& key, int64_t ms) {
    auto value = valueAt(effect, key, ms);
    return value ? value->vec2() : Vec2T<float>(-1, -1);
}

}  // namespace

TEST(ZE1GeometricLoaders, ArraysFilesAndCornerObjects) {
    TemplateFolder folder;
    folder.write("config.json", kTemplate);
    // Frames 0 and 1 of the pin (40 ms apart at 25 fps).
    folder.write("datas/pin.json", "[[0,0, 100,0, 0,50, 100,50], [10,5, 100,0, 0,50, 100,50]]");
    folder.write("datas/reflect.json", R"({"angle": {"index": 0, "value": [10, 20]},
        "blend_style": {"index": 0, "value": 3}, "alpha": 50, "unknown": {}})");
    // Index 2 places the single value at frame 2, which is 2 * 40 = 80 ms, the time at which the
    // numbers table reads it.
    folder.write("datas/blinds.json", R"({"completion": {"index": 2, "value": 30}})");
    // One frame of twelve points in which point n is (n, n), counted from 0, so the twelfth stream
    // must read (11, 11) and a pair taken at a wrong offset would be noticed.
    folder.write("datas/warp.json", R"([[0,0, 1,1, 2,2, 3,3, 4,4, 5,5, 6,6, 7,7, 8,8, 9,9,
        10,10, 11,11]])");
    OpenedTemplate opened = TemplateOpener::Open(folder.folder(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    // The reader moves into the configuration, so opened.reader must not be used after this.
    // Locals are destroyed in reverse order, which means the layer declared further down goes
    // before the manager and configuration it was built with.
    Config config(folder.folder(), opened.type, std::move(opened.reader));
    RenderManager manager(&config, false, 0u, -1);
    JsonDocument doc;
    // The position of an effect in this list is the index used by the tables below, so a new
    // effect belongs at the end. Entries 2 and 11 carry fewer numbers than their effect has
    // values, and entry 11 is also an array where the warp expects an object.
    doc.Parse(R"({"type": 1, "source": "red", "effects": [
        {"name": "ADBE Corner Pin", "data": [5, 6, 95, 4, 3, 48, 97, 49]},
        {"name": "CC Power Pin", "data": "pin.json"},
        {"name": "ZE_Corner_Pin", "data": [1, 2]},
        {"name": "ADBE Tile", "data": [50, 25, 50, 50, 300, 100, 1, 180, 1]},
        {"name": "VIDEOCOPILOT VCReflect",
         "data": [0, 50, 15, 80, 0.3, 5, 1, 0, 0, 1, 60, 2, 10, 0, 0.4, 2]},
        {"name": "VIDEOCOPILOT VCReflect", "data": "reflect.json"},
        {"name": "ADBE Venetian Blinds", "data": [50, 90, 20, 0]},
        {"name": "ADBE Venetian Blinds", "data": "blinds.json"},
        {"name": "ADBE BEZMESH", "data": {"corner": [0, 0, 10, -5, 20, -5, 30, 0, 30, 10, 30, 20,
                                                    30, 30, 20, 30, 10, 30, 0, 30, 0, 20, 0, 10]}},
        {"name": "ZE_Bezier_Warp", "data": {"corner": "warp.json"}},
        {"name": "ZE_Bezier_Warp", "data": {"corner": "missing.json"}},
        {"name": "ADBE BEZMESH", "data": [1, 2, 3]}]})");
    std::unique_ptr<RenderLayer> layer(
        ZE1_LayerConstructor::ConstructLayer(&manager, &config, doc));
    ASSERT_NE(layer, nullptr);
    const std::vector<RenderEffect*>& e = layer->effects();
    // This has to stop the test on failure, because the loops index the vector with the numbers
    // from the tables.
    ASSERT_EQ(e.size(), 12u);

    // Each pair of numbers fills one point. In effect 2 the data [1, 2] reaches the first corner
    // only and the second stays at (0, 0); in effect 1 the first corner is (10, 5) at 40 ms, taken
    // from the second row of pin.json.
    const struct {
        size_t effect;
        const char* key;
        int64_t ms;
        float x, y;
    } points[] = {
        {0, "ADBE Corner Pin-0001", 0, 5, 6},   {0, "ADBE Corner Pin-0004", 0, 97, 49},
        {1, "ADBE Corner Pin-0001", 40, 10, 5}, {1, "CC Power Pin-0005", 0, 100, 50},
        {2, "ADBE Corner Pin-0001", 0, 1, 2},   {2, "ADBE Corner Pin-0002", 0, 0, 0},
        {3, "ADBE Tile-0001", 0, 50, 25},       {4, "VIDEOCOPILOT VCReflect-0001", 0, 0, 50},
        {8, "ADBE BEZMESH-0002", 0, 10, -5},    {8, "ADBE BEZMESH-0012", 0, 0, 10},
        {9, "ADBE BEZMESH-0012", 0, 11, 11},    {10, "ADBE BEZMESH-0001", 0, 0, 0},
        {11, "ADBE BEZMESH-0001", 0, 0, 0},
    };
    for (const auto& p : points) {
        const Vec2T<float> at = pointAt(e[p.effect], p.key, p.ms);
        EXPECT_FLOAT_EQ(at.x, p.x) << p.effect << " " << p.key;
        EXPECT_FLOAT_EQ(at.y, p.y) << p.effect << " " << p.key;
    }
    EXPECT_EQ(stream(e[1], "ADBE Corner Pin-0001")->keyframeSize(), 2);
    // Quality is never filled; a corner file that is missing loads nothing.
    EXPECT_EQ(stream(e[10], "ADBE BEZMESH-0003")->keyframeSize(), 0);

    // Multi-part values shift the positions in a flat array. The reflect's sixteen numbers fill
    // twelve streams, since the point takes two and the tint four: the eleventh number, 60, is
    // read at -0007 and the last, 2, at -0012. For the tile the point takes two, so the fifth
    // number, 300, is read at -0004.
    const struct {
        size_t effect;
        const char* key;
        int64_t ms;
        double value;
    } numbers[] = {
        {3, "ADBE Tile-0004", 0, 300},
        {3, "ADBE Tile-0007", 0, 180},
        {3, "ADBE Tile-0008", 0, 1},
        {4, "VIDEOCOPILOT VCReflect-0002", 0, 15},
        {4, "VIDEOCOPILOT VCReflect-0004", 0, 0.3},
        {4, "VIDEOCOPILOT VCReflect-0005", 0, 5},
        {4, "VIDEOCOPILOT VCReflect-0007", 0, 60},
        {4, "VIDEOCOPILOT VCReflect-0012", 0, 2},
        // The file: the angle keyed 10 and 20 at frames 0 and 1, blend style 3; "alpha" is not
        // an object and is left alone.
        {5, "VIDEOCOPILOT VCReflect-0002", 0, 10},
        {5, "VIDEOCOPILOT VCReflect-0002", 40, 20},
        {5, "VIDEOCOPILOT VCReflect-0012", 0, 3},
        {5, "VIDEOCOPILOT VCReflect-0007", 0, 100},
        {6, "ADBE Venetian Blinds-0001", 0, 50},
        {6, "ADBE Venetian Blinds-0002", 0, 90},
        {6, "ADBE Venetian Blinds-0003", 0, 20},
        {7, "ADBE Venetian Blinds-0001", 80, 30},
    };
    // The tolerance also admits 0.3 held in single precision, which is about 1.2e-8 away from the
    // double.
    for (const auto& n : numbers) {
        EXPECT_NEAR(numberAt(e[n.effect], n.key, n.ms), n.value, 1e-6) << n.effect << " " << n.key;
    }
    EXPECT_EQ(stream(e[5], "VIDEOCOPILOT VCReflect-0002")->keyframeSize(), 2);
    auto tint = valueAt(e[4], "VIDEOCOPILOT VCReflect-0006", 0);
    ASSERT_TRUE(tint);
    // The tint reads four numbers: opaque red.
    EXPECT_FLOAT_EQ(tint->color().r, 1.0f);
    EXPECT_FLOAT_EQ(tint->color().g, 0.0f);
    EXPECT_FLOAT_EQ(tint->color().a, 1.0f);
}
