/*
 * Feeds inline JSON to the reader factory and checks what the reader then reports, mostly for
 * normal templates. The simpler tests cover metadata, the main composition, assets and name
 * prefixing. The time range tests follow a replaceable asset from the main composition down: a
 * layer's "s" names an asset key, an asset of type 3 names a composition, and each layer's "r"
 * window limits what is visible below it. The template built by nested is shared by the range,
 * copy and metadata-only tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "Render/Import/ZE2/ZE2_ConfigUtils.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils_Normal.h"

namespace {

using namespace Tolvane::Core;

ReaderOptions options(bool metadataOnly, bool prefix) {
    ReaderOptions options;
    options.metadataOnly = metadataOnly;
    options.prefixNames = prefix;
    return options;
}

// Always reads the full template; a metadata-only reader needs a direct call to the factory. The
// result is null for text that does not parse or whose root is not an object.
std::unique_ptr<ZE2_ConfigUtils> read(const std::string& text, bool prefix = false) {
    return ZE2_ConfigUtils::CreateConfigUtils(text, options(false, prefix));
}

TEST(ZE2Reader, Metadata) {
    auto reader =
        read(R"({"type": 515, "uuid": "u", "mod_type": 3, "duration": 90, "size": [640, 360],
        "description": "d", "fps": 29.97, "version": "1.2.0", "minimal_core_version": "3.0.0",
        "ui_version": "2.0", "bg": "#FF0000", "settings": {"attr": 2}, "interpolate_key": false})");
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->isValid());
    EXPECT_EQ(reader->getTemplateType(), 3);  // 0x203 without 0x200
    EXPECT_FALSE(reader->isNormal());         // bit 2: the dynamic reader
    EXPECT_EQ(reader->getUUid(), "u");
    EXPECT_EQ(reader->getModuleType(), 3);
    EXPECT_EQ(reader->getFrameCount(), 90u);
    EXPECT_EQ(reader->getWidth(), 640);
    EXPECT_EQ(reader->getHeight(), 360);
    // The rate goes through a float, and 29.97f widened to double is not equal to 29.97, so the
    // exact comparison needs the same cast.
    EXPECT_EQ(reader->getFps(), static_cast<double>(29.97f));
    EXPECT_EQ(reader->getMinCoreVersion(), "3.0.0");
    EXPECT_EQ(reader->attrSettings(), 2);
    EXPECT_FALSE(reader->interpolateKey());
    ColorT<float> bg = reader->getBackgroundColor();
    EXPECT_EQ(bg.r, 1.0f);
    EXPECT_EQ(bg.g, 0.0f);
    // Seconds are frames divided by that rate, here about 3.003.
    EXPECT_NEAR(reader->getDuration(), 90 / static_cast<double>(29.97f), 1e-12);
    EXPECT_EQ(read(R"({"fps": 30})")->getFps(), 30.0);
    EXPECT_FALSE(read("[1, 2]"));
    EXPECT_FALSE(read("{"));
}

// The main composition's own values win over the root's: 50 frames, not 10. It is found by name,
// as it stands second in the list.
TEST(ZE2Reader, MainCompositionGivesLengthSizeAndBackground) {
    auto reader = read(R"({"main": "main", "fps": 25, "duration": 10, "comps": [
        {"name": "other", "duration": 5},
        {"name": "main", "duration": 50, "size": [100, 80], "bg": "#00FF00", "fps": 23.976}]})");
    auto* normal = dynamic_cast<ZE2_ConfigUtils_Normal*>(reader.get());
    ASSERT_TRUE(normal && normal->mainComp());
    // The 23.976 written for the composition is read as 24, while the root's 29.97 in the test
    // above stays fractional.
    EXPECT_EQ(normal->mainComp()->fps, 24.0);
    EXPECT_TRUE(normal->mainComp()->isMain);
    EXPECT_EQ(reader->getFrameCount(), 50u);
    EXPECT_EQ(reader->getWidth(), 100);
    EXPECT_EQ(reader->getBackgroundColor().g, 1.0f);
    EXPECT_EQ(normal->comps().at("other")->fps,
              25.0);  // the reader's rate when a composition has none
}

// The replaceable list and the asset map treat duplicates differently: the list keeps both assets
// of key b in file order, the map only the first. An empty "ui" object is enough to make an asset
// replaceable.
TEST(ZE2Reader, AssetsReplaceableAndByUIKey) {
    auto reader = read(R"({"assets": [
        {"key": "b", "ui_key": "pic", "type": 1, "size": [10, 20], "ui": {"type": 1}, "preset": ["x.png", 3, "y.png"]},
        {"key": "a", "ui_key": "pic", "type": 1},
        {"key": "b", "ui_key": "dup", "type": 1, "ui": {}},
        {"key": "c", "type": 3, "name": "comp"}]})");
    auto replaceable = reader->getReplaceableAsset();
    ASSERT_EQ(replaceable.size(), 2u);  // both assets of key b have "ui"
    EXPECT_EQ(replaceable[0].width, 10);
    EXPECT_EQ(replaceable[0].replaceType, 1);
    // The number between the two file names is skipped and the order of the rest is kept.
    EXPECT_EQ(replaceable[0].preset, (std::vector<std::string>{"x.png", "y.png"}));
    EXPECT_EQ(replaceable[1].uiKey, "dup");
    EXPECT_EQ(reader->getAssets().at("b")->uiKey, "pic");  // the first of a key stays
    // Key order: "a" comes before "b".
    EXPECT_EQ(reader->getAssetByUIKey("pic").key, "a");
    EXPECT_EQ(reader->getAssetByUIKey("dup").sourceType, 0);  // the duplicate is not in the map
    // The asset is written out again without spaces, with its members in the order of the
    // template.
    EXPECT_EQ(reader->getAssetJsonForUIKey("pic"), R"({"key":"a","ui_key":"pic","type":1})");
    EXPECT_EQ(reader->getAssetJsonForUIKey("none"), "");
    EXPECT_TRUE(reader->getRelatedAssetForFile(0).empty());
}

// Names and the references to them must change together, or layers would no longer find their
// assets and assets their compositions.
TEST(ZE2Reader, PrefixingKeepsNamesMatching) {
    const std::string text = R"({"main": "main", "comps": [
        {"name": "main", "layers": [{"s": "comp_asset"}, {"s": 5}, {"s": ""}, {"s": true}]},
        {"name": "comp_1", "layers": [{"s": "image_0", "ui_key": "pic", "a": 3}]}],
        "assets": [{"key": "image_0", "type": 1, "ui_key": "pic"},
                   {"key": "comp_asset", "type": 3, "name": "comp_1"}]})";
    auto reader = read(text, true);
    const std::string p = reader->prefix();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), '&');
    auto* normal = dynamic_cast<ZE2_ConfigUtils_Normal*>(reader.get());
    ASSERT_TRUE(normal->mainComp());
    EXPECT_EQ(reader->getMainCompName(), p + "main");
    ASSERT_EQ(normal->mainComp()->layers.size(), 4u);
    EXPECT_EQ(normal->mainComp()->layers[0]->source, p + "comp_asset");
    // An integer source is turned into text first and then prefixed like a string.
    EXPECT_EQ(normal->mainComp()->layers[1]->source, p + "5");
    // An empty source stays empty instead of becoming a bare prefix, so it still reads as no
    // source.
    EXPECT_EQ(normal->mainComp()->layers[2]->source, "");
    EXPECT_EQ(normal->mainComp()->layers[3]->source,
              "");  // a non-string, non-integer source is emptied
    EXPECT_EQ(reader->getAssets().at(p + "comp_asset")->name, p + "comp_1");
    EXPECT_TRUE(normal->comps().count(p + "comp_1"));
    EXPECT_EQ(reader->getAssetByUIKey("pic").key, p + "image_0");  // ui keys are not prefixed
    // The text handed out is the rewritten one, so parsing it again gives the prefixed names.
    EXPECT_NE(reader->configContent().find("\"" + p + "comp_1\""), std::string::npos);
    // Two readers never share a prefix.
    EXPECT_NE(read(text, true)->prefix(), p);
}

// A replaceable image shown through a precomposition layer: the window of the composition's
// own time 0 decides where the image's range starts.
std::string nested(double inPoint) {
    // The "pre" layer starts at 2 s and is visible from inPoint for 3 s. Layers 7 and 8 show the
    // same image over the same 10 s, and no layer uses the asset "unused".
    return R"({"main": "main", "fps": 10, "comps": [
        {"name": "main", "duration": 100, "layers": [
            {"s": "pre", "a": 1, "r": [2, )" +
           std::to_string(inPoint) + R"(, 3]}]},
        {"name": "pre", "duration": 100, "layers": [
            {"s": "image_0", "a": 7, "r": [0, 0, 10]},
            {"s": "image_0", "a": 8, "r": [0, 0, 10]}]}],
        "assets": [{"key": "image_0", "type": 1, "ui": {"type": 1}},
                   {"key": "unused", "type": 1, "ui": {"type": 1}},
                   {"key": "pre", "type": 3, "name": "pre"}]})";
}

// With an in point of 2 the window is 2 to 5 s. The image runs from 2 + 0 to 2 + 10 s in main
// time, so the window cuts it to 2 to 5.
TEST(ZE2Reader, TimeRangesThroughNestedCompositions) {
    auto ranges = read(nested(2))->getReplaceableAssetTimeRange();
    ASSERT_EQ(ranges.size(), 2u);
    ASSERT_EQ(ranges[0].timeRanges.size(), 1u);  // two layers over the same interval: one range
    EXPECT_DOUBLE_EQ(ranges[0].timeRanges[0].start, 2.0);
    EXPECT_DOUBLE_EQ(ranges[0].timeRanges[0].end, 5.0);
    // Of the two layers merged into this range, the id of the first is kept.
    EXPECT_EQ(ranges[0].timeRanges[0].layerId, "7");
    // An asset that is never shown still has its entry, with an empty key, so the entries keep the
    // positions of the replaceable assets.
    EXPECT_EQ(ranges[1].asset.key, "");  // not reachable from the main composition
    EXPECT_TRUE(ranges[1].timeRanges.empty());

    // The window is now 1 to 4 s, but the composition has nothing to show before its own time 0,
    // which falls on 2 s. The range is therefore 2 to 4.
    ranges = read(nested(1))->getReplaceableAssetTimeRange();
    ASSERT_EQ(ranges[0].timeRanges.size(), 1u);
    EXPECT_DOUBLE_EQ(ranges[0].timeRanges[0].start, 2.0);
    EXPECT_DOUBLE_EQ(ranges[0].timeRanges[0].end, 4.0);
}

// The two durations, 9.9 ms and 10.1 ms, lie just on either side of the limit. Both assets keep
// their entries and only the range is missing.
TEST(ZE2Reader, LayersOfTenMillisecondsOrLessAddNoRange) {
    auto reader =
        read(R"({"main": "m", "fps": 100, "comps": [{"name": "m", "duration": 100, "layers": [
        {"s": "a", "r": [0, 0.5, 0.0099]}, {"s": "b", "r": [0, 0.5, 0.0101]}]}],
        "assets": [{"key": "a", "ui": {}}, {"key": "b", "ui": {}}]})");
    auto ranges = reader->getReplaceableAssetTimeRange();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_TRUE(ranges[0].timeRanges.empty());
    EXPECT_EQ(ranges[1].timeRanges.size(), 1u);
}

// Stretch and duration are both negative, yet the range has to come out with its start below its
// end.
TEST(ZE2Reader, ReversedLayersGiveOrderedRanges) {
    auto reader = read(R"({"main": "m", "fps": 10, "comps": [
        {"name": "m", "duration": 100, "layers": [{"s": "pre", "r": [6, 5, -4], "e": -1}]},
        {"name": "pre", "duration": 100, "layers": [{"s": "a", "r": [0, 0, 2]}]}],
        "assets": [{"key": "a", "ui": {}}, {"key": "pre", "type": 3, "name": "pre"}]})");
    auto ranges = reader->getReplaceableAssetTimeRange();
    ASSERT_EQ(ranges[0].timeRanges.size(), 1u);
    // The precomposition runs backwards from 6 s and is seen from 5 s down to 1 s: its seconds
    // 0..2 fall on 6 s down to 4 s, of which 5 s to 4 s are visible.
    EXPECT_DOUBLE_EQ(ranges[0].timeRanges[0].start, 4.0);
    // The end is the layer's in point; the start of 4 s comes from 6 + 2 * -1.
    EXPECT_DOUBLE_EQ(ranges[0].timeRanges[0].end, 5.0);
}

// The shared records already carry prefixed names, so a copy with a new prefix of its own would no
// longer match them.
TEST(ZE2Reader, CopyKeepsPrefixAndSharesRecords) {
    auto reader = read(nested(2), true);
    auto copy = ZE2_ConfigUtils::CreateConfigUtils(*reader);
    EXPECT_EQ(copy->prefix(), reader->prefix());
    EXPECT_TRUE(copy->isNormal());
    EXPECT_EQ(copy->getReplaceableAssetTimeRange()[0].timeRanges.size(), 1u);
    // Equal pointers: both readers hold the same main composition object.
    EXPECT_EQ(dynamic_cast<ZE2_ConfigUtils_Normal*>(copy.get())->mainComp(),
              dynamic_cast<ZE2_ConfigUtils_Normal*>(reader.get())->mainComp());
}

// Prefixing is asked for as well, yet the text comes back unchanged, so no names are rewritten in
// this mode. The main name stays empty although the template gives one.
TEST(ZE2Reader, MetadataOnlyReadsNoCompositionsOrAssets) {
    auto reader = ZE2_ConfigUtils::CreateConfigUtils(nested(2), options(true, true));
    EXPECT_TRUE(reader->getReplaceableAsset().empty());
    EXPECT_EQ(reader->getMainCompName(), "");
    EXPECT_EQ(reader->configContent(), nested(2));
}

}  // namespace
