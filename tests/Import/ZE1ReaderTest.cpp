/*
 * Checks what the ZE1 reader makes of description text, without building layers or drawing. Most
 * tests pass JSON straight to a ZE1_ConfigUtils through the helpers and then query its metadata,
 * compositions, assets, replacement files or time ranges. Bits and values of the root "type"
 * decide which rules apply, so the same member can be read differently from one test to the next.
 * Prefixing rewrites the text itself, and that test therefore parses the reader's content again.
 * The blank reader, which is built from plain values instead of text, is covered too.
 */
#include <gtest/gtest.h>

#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Import/Model/BlankConfigUtils.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"

namespace {

using namespace Tolvane::Core;

ReaderOptions options(bool metadataOnly, bool prefix) {
    ReaderOptions options;
    options.metadataOnly = metadataOnly;
    options.prefixNames = prefix;
    return options;
}

// Laid out for `count` blank user files.
ReaderOptions blankFiles(unsigned long count) {
    ReaderOptions options;
    // The entries are default-made and name no file; only their number matters to the tests that
    // use them.
    options.userFiles = std::vector<ZeReplaceableAssetInfo>(count);
    return options;
}

// Builds the reader directly and reads the whole description, not just its metadata. Text that
// cannot be used still gives an object, so tests ask isValid() instead of checking for null.
std::unique_ptr<ZE1_ConfigUtils> read(const std::string& text, bool prefix = false) {
    return std::make_unique<ZE1_ConfigUtils>(text, options(false, prefix));
}

// The root and the main composition disagree about fps and duration, which lets the assertions
// show where each value comes from. The halves in "fps" and "range" exercise rounding, and the
// second layer's range is one number short.
const char* kNormal =
    R"({"type": 513, "main": "main", "fps": 29.97, "duration": 10, "version": "1.5.0",
    "description": "d", "uuid": "u", "mod_type": 4, "settings": {"attr": 1},
    "comps": [
      {"name": "main", "fps": 23.5, "duration": 30, "size": [640, 360], "bg": "#FF0000", "layers": [
        {"type": 1, "uuid": "l1", "source": "img", "range": [10.5, 0, 99.5], "stretch": 1},
        {"type": 1, "source": "short", "range": [1, 2]}]},
      {"name": "pre", "fps": 29.97, "layers": [{"type": 1, "source": "txt"}]}],
    "assets": [{"key": "img", "type": 1, "ui_key": "pic", "fps": 29.97, "size": [5, 6], "preset": ["a"], "ui": {"type": 2}},
               {"key": "txt", "type": 6, "text_anim": "t.json"}]})";

TEST(ZE1Reader, NormalMetadataAndModel) {
    auto reader = read(kNormal);
    ASSERT_TRUE(reader->isValid());
    EXPECT_EQ(reader->getTemplateType(), 1);  // 0x201 without 0x200
    // The rate passes through single precision: 29.97 becomes 29.969999313354492 when widened back
    // to double, so an exact comparison with 29.97 would fail.
    EXPECT_EQ(reader->getFps(), 29.969999313354492);
    EXPECT_EQ(reader->getFrameCount(), 30u);  // from the main composition
    EXPECT_EQ(reader->getWidth(), 640);
    EXPECT_EQ(reader->getBackgroundColor().r, 1.0f);
    EXPECT_EQ(reader->getBackgroundColor().g, 0.0f);
    EXPECT_EQ(reader->getModuleType(), 4);
    EXPECT_EQ(reader->attrSettings(), 1);
    EXPECT_EQ(reader->getUUid(), "u");
    ASSERT_TRUE(reader->mainComp());
    // Composition rates come out as whole numbers, 23.5 as 24 and 29.97 as 30, while the reader's
    // own rate above keeps its fraction.
    EXPECT_EQ(reader->mainComp()->fps, 24.0);
    EXPECT_EQ(reader->comps().at("pre")->fps, 30.0);
    const auto& layer = *reader->mainComp()->layers[0];
    // A range holds start, in point and length, in that order. Halves go up: 10.5 gives 11 and
    // 99.5 gives 100.
    EXPECT_EQ(layer.startFrame, 11);
    EXPECT_EQ(layer.inFrame, 0);
    EXPECT_EQ(layer.frameLength, 100);
    const auto& shortRange = *reader->mainComp()->layers[1];
    // With only two of the three numbers present the length stays 0.
    EXPECT_EQ(shortRange.frameLength, 0);
    // Without prefixing no uuid is generated for a layer that lacks one; the prefixing test below
    // shows the other case.
    EXPECT_TRUE(shortRange.uuid.empty());
    EXPECT_EQ(reader->mainComp()->layers[0]->type, 1);

    // Two assets are declared, but only "img" has a "ui" member, and it is the only one returned.
    auto assets = reader->getReplaceableAsset();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].fps, 29.969999313354492);  // single precision in normal templates
    EXPECT_TRUE(assets[0].preset.empty());         // normal templates do not read presets
    EXPECT_EQ(assets[0].replaceType, 2);
    EXPECT_EQ(reader->getAssetByUIKey("pic").key, "img");
    // An unknown UI key gives an empty record with source type 0, so callers have to look at the
    // record to know whether anything was found.
    EXPECT_EQ(reader->getAssetByUIKey("nope").sourceType, 0);
    // The text is used by a layer of "pre", so it takes that composition's rounded rate, 30. A key
    // that no layer uses falls back to the reader's unrounded rate.
    EXPECT_EQ(reader->getTextLayerFps("txt"), 30.0);
    EXPECT_EQ(reader->getTextLayerFps("nothing"), reader->getFps());
    EXPECT_EQ(reader->assets().at("txt")->textAnim, "t.json");
    EXPECT_TRUE(reader->getEditablePropertys().empty());
}

TEST(ZE1Reader, SmallMetadataRules) {
    // A missing "type" counts as a normal template, 1.
    EXPECT_EQ(read(R"({"main": "m"})")->getTemplateType(), 1);
    // The 0x200 bit is taken off here too: 515 - 512 = 3.
    EXPECT_EQ(read(R"({"type": 515})")->getTemplateType(), 3);
    EXPECT_EQ(read(R"({"fps": 25})")->getFps(), 25.0);
    // A colour word is not understood. Red would have a green channel of 0, so reading 1 shows
    // that the word was not applied.
    EXPECT_EQ(
        read(R"({"main": "m", "comps": [{"name": "m", "bg": "red"}]})")->getBackgroundColor().g,
        1.0f);
    auto noSize = read(R"({"main": "m", "comps": [{"name": "m"}]})");
    EXPECT_EQ(noSize->getWidth(), 0);
    EXPECT_EQ(noSize->getHeight(), 0);
    // Reading metadata only still finds the main composition's 30 frames, but the asset that the
    // full read returns for the same text is not available.
    auto summary = std::make_unique<ZE1_ConfigUtils>(kNormal, options(true, false));
    EXPECT_TRUE(summary->isValid());
    EXPECT_EQ(summary->getFrameCount(), 30u);
    EXPECT_TRUE(summary->getReplaceableAsset().empty());
    // The root has to be an object and the text has to be complete; both failures show through
    // isValid() and not as an exception.
    EXPECT_FALSE(read("[]")->isValid());
    EXPECT_FALSE(read("{\"main\": ")->isValid());
}

TEST(ZE1Reader, BlankReaderValidity) {
    EXPECT_TRUE(BlankConfigUtils(320, 180, 30, 60, "video", TemplateTypeBlank).isValid());
    EXPECT_FALSE(BlankConfigUtils(0, 0, 0, 0, "", TemplateTypeBlank).isValid());
    // Size, rate and length are all good here, so the empty name alone makes the reader invalid.
    EXPECT_FALSE(BlankConfigUtils(320, 180, 30, 60, "", TemplateTypeBlank).isValid());
    BlankConfigUtils blank(320, 180, 25, 50, "camera", TemplateTypeBlank);
    EXPECT_EQ(blank.getTemplateType(), TemplateTypeBlank);
    // Duration is in seconds: 50 frames at 25 fps are 2.0.
    EXPECT_EQ(blank.getDuration(), 2.0);
    EXPECT_EQ(blank.getVersion(), "1.0");
    EXPECT_EQ(blank.getUIVersion(), "2.0");
    std::unique_ptr<ConfigUtils> copy = blank.clone();
    EXPECT_TRUE(copy->isValid());
    EXPECT_EQ(copy->getMainCompName(), "camera");
    // The copy keeps the prefix of its source, so names built with it remain the same in both.
    EXPECT_EQ(copy->prefix(), blank.prefix());
}

// Layer parents given as numbers are zero-based indexes into the same layer array. The three
// layers cover an index inside the array, one outside it, and a parent that is already a string.
TEST(ZE1Reader, PrefixingNamesSourcesKeysAndParents) {
    auto reader = read(R"({"main": "intro", "comps": [{"name": "intro", "layers": [
          {"type": 1, "source": "img_0", "parent": 2, "uuid": "a"},
          {"type": 1, "source": "", "parent": 9},
          {"type": 1, "uuid": "c", "parent": "kept"}]}],
        "assets": [{"key": "img_0", "type": 2, "name": "n"}, {"key": "c", "type": 3, "name": "intro"}]})",
                       true);
    // The prefix is asked from the reader, because the test cannot know it beforehand; all
    // expected names are put together from it.
    const std::string p = reader->prefix();
    JsonDocument doc;
    ASSERT_TRUE(JsonReader::ParseObject(reader->configContent(), doc));
    const auto& layers = doc["comps"][0]["layers"];
    EXPECT_STREQ(doc["main"].GetString(), (p + "intro").c_str());
    EXPECT_STREQ(doc["comps"][0]["name"].GetString(), (p + "intro").c_str());
    EXPECT_STREQ(layers[0]["source"].GetString(), (p + "img_0").c_str());
    // The uuid is written as it stands, without the prefix that names, sources and keys receive.
    EXPECT_STREQ(layers[0]["parent"].GetString(), "c");  // the uuid of the third layer
    // An empty source stays empty; a prefix on it would make it look like a reference to an asset.
    EXPECT_STREQ(layers[1]["source"].GetString(), "");
    EXPECT_STREQ(layers[1]["parent"].GetString(), "");  // index outside the array
    EXPECT_EQ(std::string(layers[1]["uuid"].GetString()).rfind("layer_", 0), 0u);  // generated
    EXPECT_STREQ(layers[2]["parent"].GetString(), "kept");
    EXPECT_STREQ(doc["assets"][0]["key"].GetString(), (p + "img_0").c_str());
    EXPECT_STREQ(doc["assets"][0]["name"].GetString(), "n");  // type 2 keeps its name
    // A type 3 asset refers to a composition by name, so its name must change together with the
    // composition's or the link would break.
    EXPECT_STREQ(doc["assets"][1]["name"].GetString(), (p + "intro").c_str());
    ASSERT_TRUE(reader->mainComp());  // the prefixed main name still finds its composition
    // A copy reads the prefixed text again without prefixing it twice.
    ZE1_ConfigUtils copy(*reader);
    EXPECT_EQ(copy.configContent(), reader->configContent());
    EXPECT_TRUE(copy.mainComp());
}

TEST(ZE1Reader, ReplaceDescriptionRecords) {
    const std::string replace = R"([{"main_file": "/u/a.mp4", "volume": 0.5, "loop": 1,
        "attr": {"clip_start": 1.1, "clip_end": 2.5, "volume": 0.25, "matting": true}}, {}])";
    // The first argument is the template type, and it decides what happens to the empty second
    // record: type 1 keeps it with default values, type 2 further down drops it.
    std::vector<ZeReplaceableAssetInfo> normal;
    ASSERT_TRUE(ZE1_ConfigUtils::ParseReplaceJson(1, replace, normal));
    ASSERT_EQ(normal.size(), 2u);
    EXPECT_EQ(normal[0].path, "/u/a.mp4");
    EXPECT_EQ(normal[0].volume, 0.25f);  // "attr" overrides
    EXPECT_EQ(normal[0].loop, 1);
    // The clip times pass through single precision as well. 1.1 has no exact binary form, so the
    // float widened to double differs from the literal 1.1.
    EXPECT_EQ(normal[0].clipStart, static_cast<double>(1.1f));
    EXPECT_FALSE(normal[0].matting);  // the reader takes no matting from the description
    EXPECT_EQ(normal[1].path, "");
    EXPECT_EQ(normal[1].volume, 1.0f);
    // An end of -1 is the default of a record that gives no clip.
    EXPECT_EQ(normal[1].clipEnd, -1.0);

    std::vector<ZeReplaceableAssetInfo> dynamic;
    ASSERT_TRUE(ZE1_ConfigUtils::ParseReplaceJson(2, replace, dynamic));
    EXPECT_EQ(dynamic.size(), 1u);
    std::vector<ZeReplaceableAssetInfo> none;
    // Empty text, a root that is not an array and a cut-off array are all refused through the
    // return value.
    EXPECT_FALSE(ZE1_ConfigUtils::ParseReplaceJson(1, "", none));
    EXPECT_FALSE(ZE1_ConfigUtils::ParseReplaceJson(1, "{}", none));
    EXPECT_FALSE(ZE1_ConfigUtils::ParseReplaceJson(1, "[", none));
    // A replacement description that cannot be read gives a reader without user files.
    for (const std::string& json : {std::string("{}"), replace}) {
        ReaderOptions withReplacement;
        withReplacement.replaceJson = json;
        auto reader =
            TemplateOpener::CreateReader(ConfigTypeZE1, R"({"main": "m"})", withReplacement);
        ASSERT_TRUE(reader);
        EXPECT_TRUE(reader->isValid());
    }
}

TEST(ZE1Reader, DynamicAssetsKeepPresetsAndFullPrecision) {
    // Type 2 reads the rate in double precision, so 29.97 compares exactly. The number in "preset"
    // is skipped and the strings around it keep their order.
    auto reader = read(
        R"({"type": 2, "assets": [{"key": "a", "fps": 29.97, "preset": ["x", 1, "y"], "ui": {}}]})");
    auto assets = reader->getReplaceableAsset();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].fps, 29.97);
    EXPECT_EQ(assets[0].preset, (std::vector<std::string>{"x", "y"}));
}

TEST(ZE1Reader, RelatedAssetsFollowNumberedUIKeysUpToTheFirstGap) {
    auto reader = std::make_unique<ZE1_ConfigUtils>(R"({"type": 2,
        "segments": [{"name": "seg", "layers": [
            {"type": 1, "source": "k", "ui_key": "s"},
            {"type": 1, "source": "a1", "ui_key": "s.1"}, {"type": 1, "source": "a3", "ui_key": "s.3"},
            {"type": 1, "source": "x", "ui_key": "s..2"}]}],
        "sources": [{"name": "src"}],
        "assets": [{"key": "k", "type": 3, "name": "src"}, {"key": "a1", "type": 1}, {"key": "a3", "type": 1},
                   {"key": "x", "type": 1}]})",
                                                    blankFiles(1));
    // File 0 belongs to the layer with UI key "s", and its companions are looked up as "s.1",
    // "s.2" and so on. "s.1" gives a1; "s.2" does not exist, since "s..2" is a different key, so
    // the search ends there and "s.3" is not reached.
    auto related = reader->getRelatedAssetForFile(0);
    ASSERT_EQ(related.size(), 1u);
    EXPECT_EQ(related[0].key, "a1");
}

TEST(ZE1Reader, DynamicLayersWithoutTheSourceBitTakeNoFiles) {
    auto reader = std::make_unique<ZE1_ConfigUtils>(R"({"type": 2,
        "segments": [{"name": "seg", "duration": 10, "layers": [{"source": "k"}, {"type": 1, "source": "k2"}]}],
        "sources": [{"name": "src"}, {"name": "src2"}],
        "assets": [{"key": "k", "type": 3, "name": "src"}, {"key": "k2", "type": 3, "name": "src2"}]})",
                                                    blankFiles(2));
    // The first layer has no "type", so its bit 1 is not set and "k" is left out although its
    // asset is of the same kind as k2.
    EXPECT_EQ(reader->segments()[0]->replaceSources, (std::vector<std::string>{"k2"}));
    // One pass over the segment lasts 10 frames and takes one file, so two files need two passes:
    // 2 * 10 = 20.
    EXPECT_EQ(reader->getFrameCount(), 20u);
}

TEST(ZE1Reader, TimeRangesFollowPrecompositionsWithTheDescendBit) {
    // The type 4097 is 4096 + 1, the descend bit added to an ordinary source layer; the layer
    // "flat" shows its precomposition with type 1 alone.
    const std::string text = R"({"main": "main", "fps": 10, "duration": 100, "comps": [
        {"name": "main", "fps": 10, "duration": 100, "layers": [
            {"type": 4097, "uuid": "pre_layer", "source": "pre", "range": [20, 20, 30]},
            {"type": 1, "uuid": "flat", "source": "pre2", "range": [0, 0, 100]}]},
        {"name": "pre", "fps": 10, "duration": 100, "layers": [{"type": 1, "uuid": "inner", "source": "img", "range": [0, 0, 100]}]},
        {"name": "pre2", "fps": 10, "duration": 100, "layers": [{"type": 1, "uuid": "hidden", "source": "img2", "range": [0, 0, 100]}]}],
        "assets": [{"key": "img", "type": 1, "ui": {}}, {"key": "img2", "type": 1, "ui": {}},
                   {"key": "pre", "type": 3, "name": "pre"}, {"key": "pre2", "type": 3, "name": "pre2"}]})";
    auto ranges = read(text)->getReplaceableAssetTimeRange();
    // Each of the two replaceable images has an entry, even the one for which no time range is
    // found.
    ASSERT_EQ(ranges.size(), 2u);
    ASSERT_EQ(ranges[0].timeRanges.size(), 1u);
    // The inner layer lasts 100 frames, but pre_layer shows 30 frames from frame 20 on. At 10 fps
    // that is 20 / 10 = 2.0 to (20 + 30) / 10 = 5.0 seconds.
    EXPECT_DOUBLE_EQ(ranges[0].timeRanges[0].start, 2.0);
    EXPECT_DOUBLE_EQ(ranges[0].timeRanges[0].end, 5.0);
    // The range carries the id of the layer that uses the image, not that of the precomposition
    // layer around it.
    EXPECT_EQ(ranges[0].timeRanges[0].layerId, "inner");
    EXPECT_TRUE(ranges[1].timeRanges.empty());  // pre2 is shown without the descend bit
    // A template without the normal bit has no time ranges.
    EXPECT_TRUE(read(R"({"type": 4, "main": "m"})")->getReplaceableAssetTimeRange().empty());
}

}  // namespace
