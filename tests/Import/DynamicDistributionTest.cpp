#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DynamicTemplateText.h"
#include "Render/Import/Model/ConfigUtils.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"
#include "support/TemplateFolder.h"

namespace {

using namespace Tolvane::Core;
using namespace TolvaneImportTest;

struct Case {
    const char* name;
    DynamicTemplate layout;
    std::vector<std::string> files;
    bool adapt;
    unsigned long frames;
    // Per user file, the keys of its related assets joined by ",".
    std::vector<std::string> related;
};

std::vector<ZeReplaceableAssetInfo> userFiles(const std::vector<std::string>& paths) {
    std::vector<ZeReplaceableAssetInfo> files(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) files[i].path = paths[i];
    return files;
}

std::string relatedKeys(ConfigUtils& reader, int file) {
    std::string keys;
    for (const TemplateAsset& asset : reader.getRelatedAssetForFile(file))
        keys += (keys.empty() ? "" : ",") + asset.key;
    return keys;
}

std::vector<Case> cases() {
    DynamicPart intro{"intro", 30, {"sa"}, 0, {}};
    DynamicPart a{"seg_a", 60, {"sa", "sb"}, 12, {"sa_ui.1", "sa_ui.2", "sb_ui.1"}};
    DynamicPart b{"seg_b", 45, {"sc"}, 5, {}};
    DynamicPart three{"seg_3", 70, {"sa", "sb", "sc"}, 0, {}};
    DynamicPart outro{"outro", 20, {"sa"}, 3, {}};
    DynamicPart s1{"s1", 40, {"sa"}, 0, {}};
    DynamicPart s2{"s2", 50, {"sb"}, 0, {}};
    DynamicPart empty{"plain", 25, {}, 0, {}};

    DynamicTemplate full{{intro}, {a, b}, {outro}, 60};
    DynamicTemplate spread{{}, {s1, s2}, {}, 60};
    DynamicTemplate stalled = spread;
    stalled.showingFrames = 0;  // pieces of no length: the video time never advances

    return {
        // A takes files 1-2 and B file 3; A does not fit the one file left, so B (the first
        // segment with exactly one source) takes it; the exit takes the last.
        {"six files",
         full,
         {"0.jpg", "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"},
         false,
         30 + 72 + 50 + 50 + 23,
         {"", "sa_ui.1_asset,sa_ui.2_asset", "sb_ui.1_asset", "", "", ""}},
        // B needs three files but two remain: A, the first segment taking exactly two, again.
        {"tail of two",
         DynamicTemplate{{}, {a, three}, {}, 60},
         {"0.jpg", "1.jpg", "2.jpg", "3.jpg"},
         false,
         72 + 72,
         {"sa_ui.1_asset,sa_ui.2_asset", "sb_ui.1_asset", "sa_ui.1_asset,sa_ui.2_asset",
          "sb_ui.1_asset"}},
        // No files: the entrance still records its slot, the exit adds its length.
        {"no files", full, {}, false, 30 + 23, {""}},
        // Pieces of 2 s of the 5-second video go to S1, S2 and S1 (4 + 2 passes 5 - 0.2), then
        // the photo goes to S2.
        {"video spread", spread, {"v.mp4", "p.jpg"}, true, 40 + 50 + 40 + 50, {"", ""}},
        {"video not spread without adapt", spread, {"v.mp4", "p.jpg"}, false, 40 + 50, {"", ""}},
        // Pieces that do not advance the video time end the spreading after one piece.
        {"spread that never advances", stalled, {"v.mp4", "p.jpg"}, true, 40 + 50, {"", ""}},
        // Segments without replace sources take no files: only the entrance counts.
        {"no segment takes files",
         DynamicTemplate{{intro}, {empty}, {}, 60},
         {"0.jpg", "1.jpg"},
         false,
         30,
         {""}},
    };
}

TEST(DynamicDistribution, ZE1AndZE2ReadersAgreeOnLengthAndRelatedAssets) {
    TolvaneTest::FakeVideoLengths lengths({{"v.mp4", 5.0}});
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<ZeReplaceableAssetInfo> files = userFiles(c.files);
        ReaderOptions options;
        options.userFiles = files;
        options.adaptVideo = c.adapt;
        std::vector<std::pair<std::string, std::unique_ptr<ConfigUtils>>> readers;
        readers.emplace_back("ZE1",
                             std::make_unique<ZE1_ConfigUtils>(dynamicZE1(c.layout), options));
        readers.emplace_back("ZE2",
                             ZE2_ConfigUtils::CreateConfigUtils(dynamicZE2(c.layout), options));
        readers.emplace_back("ZE1 detected",
                             TemplateOpener::ReadText(dynamicZE1(c.layout), options));
        readers.emplace_back("ZE2 detected",
                             TemplateOpener::ReadText(dynamicZE2(c.layout), options));
        for (auto& [kind, reader] : readers) {
            SCOPED_TRACE(kind);
            ASSERT_TRUE(reader && reader->isValid());
            EXPECT_EQ(reader->getTemplateType() & TemplateTypeDynamic, TemplateTypeDynamic);
            EXPECT_EQ(reader->getFrameCount(), c.frames);
            EXPECT_DOUBLE_EQ(reader->getDuration(), c.frames / 30.0);
            for (size_t file = 0; file < c.related.size(); ++file) {
                EXPECT_EQ(relatedKeys(*reader, static_cast<int>(file)), c.related[file])
                    << "file " << file;
            }
            EXPECT_TRUE(reader->getRelatedAssetForFile(-1).empty());
            EXPECT_TRUE(reader->getRelatedAssetForFile(1000).empty());
            EXPECT_TRUE(reader->getReplaceableAssetTimeRange().empty());
        }
    }
}

TEST(DynamicDistribution, CountFormLaysOutBlankFiles) {
    DynamicPart a{"seg_a", 60, {"sa", "sb"}, 0, {}};
    const std::string text = dynamicZE2(DynamicTemplate{{}, {a}, {}, 60});
    // A takes two files; no segment takes exactly the one left, so it stays unused.
    auto countForm = [&text](int64_t count) {
        ReaderOptions options;
        options.userFiles = TemplateOpener::BlankUserFiles(count);
        return TemplateOpener::ReadText(text, options);
    };
    EXPECT_EQ(countForm(3)->getFrameCount(), 60u);
    EXPECT_EQ(countForm(4)->getFrameCount(), 120u);
    EXPECT_EQ(countForm(0)->getFrameCount(), 0u);
    // A hostile count is bounded instead of exhausting memory.
    EXPECT_EQ(TemplateOpener::BlankUserFiles(INT64_MAX).size(), ConfigUtils::kMaxUserFiles);
    EXPECT_TRUE(countForm(INT64_MAX));
}

}  // namespace
