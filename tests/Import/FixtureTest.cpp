// The hand-written fixtures of tests/fixtures/import: every format plain and packed, dynamic
// templates with user files, and malformed descriptions that must give a clear failure or
// defaulted values, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Render/Import/Model/Config.h"
#include "Render/Import/TemplateOpener.h"
#include "support/TemplateFolder.h"
#include "tolvane/TLConfigUtils.h"

namespace {

using namespace Tolvane::Core;
using TolvaneTest::TemplateFolder;

std::string fixture(const std::string& name) {
    return std::string(TOLVANE_FIXTURES_DIR) + "/import/" + name;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies a fixture folder into a temporary one.
void copyInto(const std::string& name, const TemplateFolder& target) {
    for (const auto& entry : std::filesystem::directory_iterator(fixture(name))) {
        if (entry.is_regular_file())
            target.write(entry.path().filename().string(), readFile(entry.path().string()));
    }
}

const char* descriptionOf(const std::string& folder) {
    for (const char* name : {"ze.json", "config.json", "data.json"}) {
        if (std::filesystem::exists(folder + "/" + name)) return name;
    }
    return "";
}

struct Summary {
    bool valid;
    int64_t frames;
    int64_t width;
    unsigned type;
    size_t assets;
    std::vector<std::vector<TLTemplateAssetTimeRange::Range>> ranges;
};

Summary summarise(const TLConfigUtils& utils) {
    Summary s{utils.isValid(),
              utils.getFrameCount(),
              utils.getWidth(),
              utils.getTemplateType(),
              utils.getReplaceableAsset().size(),
              {}};
    for (const auto& record : utils.getReplaceableAssetTimeRange())
        s.ranges.push_back(record->timeRanges());
    return s;
}

TEST(ImportFixtures, NormalTemplatesOfEveryFormatAgree) {
    // The same two-photo template written in each format: photo a from 0 s to 2 s, photo b
    // inside a precomposition shown from 2 s to 5 s.
    for (const char* name : {"ze2-normal", "ze1-normal", "bodymovin"}) {
        SCOPED_TRACE(name);
        auto utils = TLConfigUtils::createWithFolder(fixture(name), 0);
        ASSERT_TRUE(utils->isValid());
        EXPECT_EQ(utils->getFrameCount(), 125);
        EXPECT_EQ(utils->getFps(), 25.0f);
        EXPECT_EQ(utils->getDuration(), 5.0f);
        EXPECT_EQ(utils->getWidth(), 640);
        EXPECT_EQ(utils->getHeight(), 360);
        EXPECT_EQ(utils->getTemplateType(), 1u);
        if (std::string(name) == "bodymovin") {
            EXPECT_TRUE(
                utils->getReplaceableAsset().empty());  // Bodymovin has no replaceable assets
            continue;
        }
        auto assets = utils->getReplaceableAsset();
        ASSERT_EQ(assets.size(), 2u);
        EXPECT_EQ(assets[0]->key(), "photo_a");
        EXPECT_EQ(assets[1]->width(), 32);
        EXPECT_EQ(assets[1]->height(), 48);
        auto ranges = utils->getReplaceableAssetTimeRange();
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0]->timeRanges(),
                  (std::vector<TLTemplateAssetTimeRange::Range>{{0.0, 2.0}}));
        EXPECT_EQ(ranges[1]->timeRanges(),
                  (std::vector<TLTemplateAssetTimeRange::Range>{{2.0, 5.0}}));
        ASSERT_TRUE(utils->getAssetByUIKey("b"));
        EXPECT_EQ(utils->getAssetByUIKey("b")->key(), "photo_b");
        EXPECT_FALSE(utils->getAssetByUIKey("nobody"));
    }
}

TEST(ImportFixtures, PackedCopiesReadLikeThePlainFiles) {
    for (const char* name :
         {"ze2-normal", "ze1-normal", "bodymovin", "ze2-dynamic", "ze1-dynamic"}) {
        for (bool aes : {false, true}) {
            SCOPED_TRACE(std::string(name) + (aes ? " version-2 pack" : " version-1 pack"));
            TemplateFolder packed;
            copyInto(name, packed);
            ASSERT_TRUE(packed.pack(descriptionOf(fixture(name)), aes));
            auto plain = TLConfigUtils::createWithFolder(fixture(name), 2);
            auto unpacked = TLConfigUtils::createWithFolder(packed.folder(), 2);
            Summary a = summarise(*plain);
            Summary b = summarise(*unpacked);
            EXPECT_TRUE(b.valid);
            EXPECT_EQ(a.frames, b.frames);
            EXPECT_EQ(a.width, b.width);
            EXPECT_EQ(a.type, b.type);
            EXPECT_EQ(a.assets, b.assets);
            EXPECT_EQ(a.ranges, b.ranges);
            Config config = TemplateOpener::OpenConfig(packed.folder());
            EXPECT_TRUE(config.isValid());
            EXPECT_EQ(config.frameRate(), plain->getFps());
        }
    }
}

TEST(ImportFixtures, DynamicTemplatesLayOutTheUserFilesOfTheReplacementDescription) {
    for (const char* name : {"ze2-dynamic", "ze1-dynamic"}) {
        SCOPED_TRACE(name);
        const std::string replace = readFile(fixture(std::string(name) + "/replace.json"));
        auto utils = TLConfigUtils::createWithFolder(fixture(name), replace, false);
        ASSERT_TRUE(utils->isValid());
        EXPECT_EQ(utils->getTemplateType(), 2u);
        // Five files (the element without "main_file" is dropped): the intro takes one, the pair
        // segment two, the single segment one and the outro the last:
        // 30 + (6 + 60) + 45 + (3 + 20) frames.
        EXPECT_EQ(utils->getFrameCount(), 164);
        auto related = utils->getRelatedAssetForFile(1);
        ASSERT_EQ(related.size(), 2u);
        EXPECT_EQ(related[0]->key(), "caption_1");
        EXPECT_EQ(related[1]->key(), "caption_2");
        EXPECT_TRUE(utils->getRelatedAssetForFile(0).empty());
        EXPECT_TRUE(utils->getRelatedAssetForFile(2).empty());
        EXPECT_TRUE(utils->getReplaceableAssetTimeRange().empty());

        // The same description read through Config, with the files set by the application.
        Config config = TemplateOpener::OpenConfig(fixture(name));
        EXPECT_TRUE(config.setReplaceableConfig(replace, false));
        EXPECT_EQ(config.replaceableAssetInfos().size(), 5u);
        EXPECT_EQ(config.replaceableAssetInfos()[2].clipStart, 1.0);
        // Laid out for three blank files instead: the pair segment does not fit the one file
        // left between intro and outro, the single segment takes it.
        EXPECT_EQ(TLConfigUtils::createWithFolder(fixture(name), 3)->getFrameCount(), 30 + 45 + 23);
    }
}

TEST(ImportFixtures, MalformedDescriptionsFailCleanlyOrKeepDefaults) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"malformed/truncated-ze2", false},
        {"malformed/truncated-ze1", false},
        {"malformed/truncated-bodymovin", false},
        {"malformed/deep-nesting", false},
        {"malformed/not-utf8", false},
        {"malformed/wrong-types-ze2", true},
        {"malformed/wrong-types-ze1", true},
        {"malformed/wrong-types-bodymovin", true},
        {"malformed/self-containing-ze2", true},
        {"malformed/self-containing-ze1", true},
        {"malformed/self-containing-dynamic", true},
        {"malformed/parent-asset-names", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto utils = TLConfigUtils::createWithFolder(fixture(c.name), 2);
        EXPECT_EQ(utils->isValid(), c.valid);
        // Every query answers, valid or not.
        utils->getReplaceableAsset();
        utils->getReplaceableAssetTimeRange();
        utils->getRelatedAssetForFile(0);
        utils->getEditableProperties();
        Config config = TemplateOpener::OpenConfig(fixture(c.name));
        EXPECT_TRUE(config.configUtils());
        config.replaceableAssets();
        if (!c.valid) {
            EXPECT_EQ(utils->getFrameCount(), 0);
            EXPECT_TRUE(utils->getReplaceableAsset().empty());
        }
    }
}

TEST(ImportFixtures, WrongMemberTypesKeepTheDefaults) {
    auto ze2 = TLConfigUtils::createWithFolder(fixture("malformed/wrong-types-ze2"), 0);
    EXPECT_EQ(ze2->getTemplateType(), 1u);  // "type" given as a string
    EXPECT_EQ(ze2->getFps(), 0.0f);
    EXPECT_EQ(ze2->getFrameCount(), 0);   // a negative duration is no length
    EXPECT_EQ(ze2->getWidth(), 0);        // a "size" of one element
    EXPECT_EQ(ze2->getDuration(), 0.0f);  // no rate: no length in seconds
    EXPECT_EQ(ze2->getDescription(), "");
    EXPECT_EQ(ze2->getReplaceableAsset().size(), 2u);  // the assets whose "ui" is an object

    auto ze1 = TLConfigUtils::createWithFolder(fixture("malformed/wrong-types-ze1"), 0);
    EXPECT_EQ(ze1->getVersion(), "1.0.0");  // a number where a string belongs
    EXPECT_EQ(ze1->getFps(), 0.0f);
    ASSERT_EQ(ze1->getReplaceableAsset().size(), 1u);
    EXPECT_EQ(ze1->getReplaceableAsset()[0]->key(), "b");
    EXPECT_EQ(ze1->getReplaceableAsset()[0]->replaceType(), 0u);

    auto bodymovin = TLConfigUtils::createWithFolder(fixture("malformed/wrong-types-bodymovin"), 0);
    EXPECT_EQ(bodymovin->getFrameCount(), 0);
    EXPECT_EQ(bodymovin->getWidth(), 0);  // 320.5 is not an integer
}

TEST(ImportFixtures, SelfContainingCompositionsAreEnteredOnce) {
    for (const char* name : {"malformed/self-containing-ze2", "malformed/self-containing-ze1"}) {
        SCOPED_TRACE(name);
        auto utils = TLConfigUtils::createWithFolder(fixture(name), 0);
        auto ranges = utils->getReplaceableAssetTimeRange();
        ASSERT_EQ(ranges.size(), 1u);
        // Seen through the first entry into "loop" from 1 s to 3 s (walked depth first), and
        // directly from 0 s to 10 s.
        EXPECT_EQ(ranges[0]->timeRanges(),
                  (std::vector<TLTemplateAssetTimeRange::Range>{{1.0, 3.0}, {0.0, 10.0}}));
    }
    auto dynamic = TLConfigUtils::createWithFolder(fixture("malformed/self-containing-dynamic"), 1);
    EXPECT_EQ(dynamic->getFrameCount(), 30);  // the one source is found through a -> b -> a
    auto related = dynamic->getRelatedAssetForFile(0);
    ASSERT_EQ(related.size(), 1u);
    EXPECT_EQ(related[0]->key(), "rel");
}

TEST(ImportFixtures, AssetNamesLeavingTheFolderAreMissingFiles) {
    Config config = TemplateOpener::OpenConfig(fixture("malformed/parent-asset-names"));
    ASSERT_TRUE(config.isValid());
    for (const TemplateAsset& asset : config.replaceableAssets())
        EXPECT_EQ(config.assetFile(asset.name), "");
    EXPECT_EQ(config.assetFile("/etc/passwd"), "");
    EXPECT_EQ(config.assetFile("../frame_0.png"), "");
}

}  // namespace
