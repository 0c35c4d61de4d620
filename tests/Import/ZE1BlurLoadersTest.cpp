// The ZE1 loaders of the blur and light effects: the Gaussian, bilateral and directional blurs
// and the vignette take their defaults from a "data" array in stream order; the channel shift
// takes an array or a data file of named members ("order" an integer default, the others index
// objects that replace the keys of their streams).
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

// The layer's source "red" resolves to the solid asset here. At 25 fps a frame lasts 40 ms, which
// is where the key times 40 and 80 further down come from.
const char kTemplate[] = R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main",
    "fps": 25, "duration": 50,
    "comps": [{"name": "main", "fps": 25, "duration": 50, "size": [100, 50], "layers": []}],
    "assets": [{"key": "red", "type": 4, "name": "#FFFF0000", "size": [4, 4]}]})";

std::shared_ptr<KeyframeStream> stream(const RenderEffect* effect, const std::string& key) {
    return effect->streamGroup()->getKeyframeStreamByMatchName(key);
}

// Gives the value in effect at ms, keyed or default, and -1.0 when there is none. No expected
// number in this file is negative, so a missing value can't pass for a real one. The key must name
// a stream of the effect, because the pointer is used directly.
double numberAt(const RenderEffect* effect, const std::string& key, int64_t ms) {
    auto value = stream(effect, key)->progress(ms);
    return value ? value->number() : -1.0;
}

}  // namespace

TEST(ZE1BlurLoaders, DataArraysAndTheChannelShiftFile) {
    TemplateFolder folder;
    folder.write("config.json", kTemplate);
    // The record names just "shift.json", which is looked up under "datas". The file has to exist
    // before the layer is constructed.
    folder.write("datas/shift.json", R"({"order": 3, "angle": {"index": 1, "value": [10, 20]},
        "scale": {"index": 0, "value": [[50, 60, 70]]}, "lightness": 5, "unknown": {}})");
    OpenedTemplate opened = TemplateOpener::Open(folder.folder(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    // The reader is moved into the config, so opened.reader is checked above, while it still holds
    // something.
    Config config(folder.folder(), opened.type, std::move(opened.reader));
    // The manager receives a plain pointer to config. Declaring config first makes it outlive the
    // manager, and the layer declared later goes before both.
    RenderManager manager(&config, false, 0u, -1);
    JsonDocument doc;
    doc.Parse(R"({"type": 1, "source": "red", "effects": [
        {"name": "ZE_Gaussian_Blur", "data": [12]},
        {"name": "ZE_Bilateral_Blur", "data": [7]},
        {"name": "ADBE Motion Blur", "data": [45, 20]},
        {"name": "ZE_Vignette", "data": [10, 20, 0, 0, 1, 1, 25, 80, 0.5, 0.25]},
        {"name": "ZE_Channel_Shift", "data": [2, 30, 8, 110, 120, 130, 10, 20, 30]},
        {"name": "ZE_Channel_Shift", "data": "shift.json"}]})");
    std::unique_ptr<RenderLayer> layer(
        ZE1_LayerConstructor::ConstructLayer(&manager, &config, doc));
    ASSERT_NE(layer, nullptr);
    const std::vector<RenderEffect*>& effects = layer->effects();
    // Fatal, because the table below indexes effects 0 to 5.
    ASSERT_EQ(effects.size(), 6u);

    // Key numbers skip, so a value's place in the array is not its key. In the channel shift's
    // nine values the sixth, 130, lands in -0007 and the ninth, 30, in -0012. In the vignette two
    // centre numbers and four colour numbers come first, so 25 is the seventh value and feeds
    // -0003.
    const struct {
        size_t effect;
        const char* key;
        double value;
    } numbers[] = {
        {0, "ZE_Gaussian_Blur-0001", 12},  {1, "ZE_Bilateral_Blur-0001", 7},
        {2, "ADBE Motion Blur-0001", 45},  {2, "ADBE Motion Blur-0002", 20},
        {3, "ZE_Vignette-0003", 25},       {3, "ZE_Vignette-0004", 80},
        {4, "ZE_Channel_Shift-0001", 2},   {4, "ZE_Channel_Shift-0003", 8},
        {4, "ZE_Channel_Shift-0007", 130}, {4, "ZE_Channel_Shift-0012", 30},
        {5, "ZE_Channel_Shift-0001", 3},   {5, "ZE_Channel_Shift-0010", 0},
    };
    for (const auto& n : numbers) {
        EXPECT_DOUBLE_EQ(numberAt(effects[n.effect], n.key, 0), n.value) << n.key;
    }
    auto centre = stream(effects[3], "ZE_Vignette-0001")->defaultValue()->vec2();
    EXPECT_FLOAT_EQ(centre.x, 10.0f);
    EXPECT_FLOAT_EQ(centre.y, 20.0f);
    // The colour takes the third to sixth numbers, 0, 0, 1, 1, so blue is the first component that
    // is not zero.
    EXPECT_FLOAT_EQ(stream(effects[3], "ZE_Vignette-0002")->defaultValue()->color().b, 1.0f);
    auto percent = stream(effects[3], "ZE_Vignette-0050")->defaultValue()->vec2();
    EXPECT_FLOAT_EQ(percent.x, 0.5f);
    EXPECT_FLOAT_EQ(percent.y, 0.25f);

    // The file: the angle keyed at frames 1 and 2 (40 and 80 ms), the scales at frame 0; the
    // lightness, not an object, is left alone.
    const RenderEffect* shift = effects[5];
    EXPECT_EQ(stream(shift, "ZE_Channel_Shift-0002")->keyframeSize(), 2);
    EXPECT_DOUBLE_EQ(numberAt(shift, "ZE_Channel_Shift-0002", 40), 10.0);
    EXPECT_DOUBLE_EQ(numberAt(shift, "ZE_Channel_Shift-0002", 80), 20.0);
    // The single element [50, 60, 70] is one frame shared out over three streams, one number each.
    EXPECT_DOUBLE_EQ(numberAt(shift, "ZE_Channel_Shift-0005", 0), 50.0);
    EXPECT_DOUBLE_EQ(numberAt(shift, "ZE_Channel_Shift-0006", 0), 60.0);
    EXPECT_DOUBLE_EQ(numberAt(shift, "ZE_Channel_Shift-0007", 0), 70.0);
    EXPECT_EQ(stream(shift, "ZE_Channel_Shift-0010")->keyframeSize(), 0);
}
