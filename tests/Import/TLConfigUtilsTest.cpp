/*
 * Writes small template descriptions into a TemplateFolder, opens them through TLConfigUtils and
 * compares what its getters answer. The first test reads a well-formed description, the second
 * hands over paths that give no readable plain text, and the third opens a replacement template
 * with user files given as JSON text or as a count. Errors never surface as exceptions here: an
 * object that could not read its file answers false, zero or empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TemplateFolder.h"
#include "tolvane/TLConfigUtils.h"

namespace {

using TolvaneTest::TemplateFolder;

TEST(TLConfigUtils, ReadsADescriptionFileAndRecognisesItsFormat) {
    TemplateFolder folder;
    const std::string path =
        folder.write("ze.json", R"({"config_v": 3, "type": 1, "fps": 30, "main": "m",
        "version": "2.0", "ui_version": "2.1", "description": "d", "uuid": "u",
        "comps": [{"name": "m", "duration": 45, "size": [8, 6], "layers": [{"s": "a", "r": [0, 0, 1]}]}],
        "assets": [{"key": "a", "ui_key": "ua", "type": 1, "size": [2, 3], "ui": {"type": 1}},
                   {"key": "b", "ui_key": "ub", "type": 1, "ui": {"type": 6}}]})");
    TLConfigUtils utils(path, 0);
    ASSERT_TRUE(utils.isValid());
    // Just the lowest bit is compared, so further bits may be set in the type without failing
    // this.
    EXPECT_EQ(utils.getTemplateType() & 1u, 1u);
    EXPECT_EQ(utils.getFrameCount(), 45);
    // 45 frames at 30 fps make 1.5 s, which a float holds exactly, so plain equality is enough.
    EXPECT_EQ(utils.getDuration(), 1.5f);
    EXPECT_EQ(utils.getVersion(), "2.0");
    EXPECT_EQ(utils.getUIVersion(), "2.1");
    EXPECT_EQ(utils.getDescription(), "d");
    EXPECT_EQ(utils.getUUid(), "u");
    auto assets = utils.getReplaceableAsset();
    ASSERT_EQ(assets.size(), 2u);
    for (const auto& asset : assets) {
        EXPECT_TRUE(asset->isValid());
        EXPECT_TRUE(asset->isReplaceable());
    }
    // The value comes from "ui", not from the asset itself: both assets have type 1, but the
    // second one's ui type is 6.
    EXPECT_EQ(assets[1]->replaceType(), 6u);
    // Compared as exact text: the members keep the order they were written in, and the spaces of
    // the source are gone.
    EXPECT_EQ(assets[0]->assetJson(),
              R"({"key":"a","ui_key":"ua","type":1,"size":[2,3],"ui":{"type":1}})");
    EXPECT_FALSE(utils.getAssetByUIKey("nobody"));
    EXPECT_TRUE(utils.getRelatedAssetForFile(-1).empty());
    auto ranges = utils.getReplaceableAssetTimeRange();
    // Each replaceable asset gets an entry, even "b", which no layer uses; its entry then holds an
    // asset that is not valid.
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0]->asset()->key(), "a");
    EXPECT_EQ(ranges[0]->timeRanges(), (std::vector<TLTemplateAssetTimeRange::Range>{{0.0, 1.0}}));
    EXPECT_FALSE(ranges[1]->asset()->isValid());  // not shown by any layer
}

TEST(TLConfigUtils, UnreadableFilesGiveAnObjectThatAnswersNothing) {
    TemplateFolder folder;
    const std::string empty = folder.write("empty.json", "");
    const std::string packed = folder.write("config.json", R"({"config_v": 2, "type": 1})");
    ASSERT_TRUE(folder.pack("config.json", false));
    // The byte E9 opens a three-byte UTF-8 sequence, but a quote follows it, so the text is not
    // UTF-8.
    const std::string latin1 = folder.write("latin1.json", "{\"description\": \"caf\xe9\"}");
    for (const std::string& path :
         {empty, packed, latin1, folder.path("missing.json"), folder.folder()}) {
        SCOPED_TRACE(path);
        TLConfigUtils utils(path, 3);
        EXPECT_FALSE(utils.isValid());
        EXPECT_EQ(utils.getDuration(), 0.0f);
        EXPECT_EQ(utils.getFrameCount(), 0);
        EXPECT_EQ(utils.getTemplateType(), 0u);
        EXPECT_EQ(utils.getVersion(), "");
        EXPECT_TRUE(utils.getReplaceableAsset().empty());
        EXPECT_FALSE(utils.getAssetByUIKey("x"));
        EXPECT_TRUE(utils.getReplaceableAssetTimeRange().empty());
        EXPECT_TRUE(utils.getEditableProperties().empty());
    }
    // The folder form unpacks it.
    EXPECT_TRUE(TLConfigUtils::createWithFolder(folder.folder(), 0)->isValid());
}

TEST(TLConfigUtils, ReplacementFormLaysOutItsFiles) {
    TemplateFolder folder;
    const std::string path = folder.write("ze.json", R"({"config_v": 3, "type": 2, "fps": 10,
        "segments": [{"name": "seg", "duration": 10, "layers": [{"s": "k"}]}],
        "sources": [{"name": "src"}], "assets": [{"key": "k", "type": 3, "name": "src"}]})");
    // Each file fills one copy of the 10-frame segment, so two files give 2 * 10 = 20 frames.
    EXPECT_EQ(
        TLConfigUtils(path, R"([{"main_file": "a"}, {"main_file": "b"}])", false).getFrameCount(),
        20);
    EXPECT_EQ(TLConfigUtils(path, "garbage", false).getFrameCount(), 0);
    EXPECT_EQ(TLConfigUtils(path, -5).getFrameCount(), 0);  // a negative count is none
    // Four files give 4 * 10 = 40 frames, which last 4 s at 10 fps.
    EXPECT_EQ(TLConfigUtils(path, 4).getDuration(), 4.0f);
}

}  // namespace
