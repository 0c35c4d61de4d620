// The replaced-layer list of the first-generation replace manager: what getReplacedLayers finds
// in a normal ZE1 template (text overrides only) and in a dynamic ZE2 template laid out for two
// user files, and what replace then does with the records.
//
// The dynamic template (32 x 16, 30 fps) has segments A and B, each showing one user file at its
// top left. A holds the slots "dtext_1.1" (a text-area picture, layer id "../../x"),
// "dtext_1.3" and "badge"; its file shows through "dimg_1". B shows its file through a layer
// keyed exactly "dimg" and holds "dimg.1" and "dtext.1".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE1/ZE1_TemplateConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Sources/ReplaceSourceManager.h"
#include "Render/Sources/UserTextData.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Dynamic/DynamicConstructResult.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Layers/LayerGroupType.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "support/DynamicLayoutTemplate.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
using namespace TolvaneTest::DynamicLayout;

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Every file under the folder, by path.
std::set<std::string> filesUnder(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        files.insert(entry.path().string());
    }
    return files;
}

void writeSolidPng(const std::string& path, Rgba8 colour, int w, int h) {
    const std::vector<Rgba8> pixels(static_cast<size_t>(w * h), colour);
    ASSERT_TRUE(ImageLoader::instance()->saveToImage(
        reinterpret_cast<const unsigned char*>(pixels.data()), w, h, w * 4, path, false));
}

// A layer of DynamicLayout with its id replaced.
std::string withId(std::string text, const std::string& id) {
    const size_t at = text.find("\"a\": ");
    const size_t end = text.find(',', at);
    return text.replace(at + 5, end - at - 5, "\"" + id + "\"");
}

}  // namespace

// --- Normal templates: overrides for text assets, no list ---

TEST(FirstGenerationList, NormalTemplateGivesTextOverridesAndNoList) {
    // Replaceable assets in order: the picture "img" (type 1), then the text "words" (type 6).
    TemplateFolder folder;
    folder.write("config.json", R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main",
        "fps": 25, "duration": 50,
        "comps": [{"name": "main", "fps": 25, "duration": 50, "size": [100, 50], "layers": [
            {"type": 1, "uuid": "p", "source": "img", "range": [0, 0, 50]},
            {"type": 9, "uuid": "t", "source": "words", "range": [0, 0, 50]}]}],
        "assets": [
          {"key": "img", "type": 1, "name": "img.png", "size": [100, 50], "ui": {"type": 1}},
          {"key": "words", "type": 6, "name": "t", "size": [100, 50], "text_anim": "w.json",
           "ui": {"type": 3}}]})");
    folder.write("datas/w.json", R"({"text_property": {"default": "old"}})");
    Config config(TemplateOpener::OpenConfig(folder.folder()));
    ASSERT_EQ(config.replaceableAssets().size(), 2u);
    RenderManager manager(&config, false, 0u, -1);
    ZE1_TemplateConstructor constructor(&manager, &config);
    AVSource* words = manager.source(config.replaceableAssets()[1].key);
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(words->sourceType(), kAVSourceTypeText);
    ReplaceSourceManager* gen1 = manager.replaceSourceManager();
    ASSERT_EQ(gen1, manager.replaceSourceManager());

    // The empty description is reported at information level, below the library's default.
    const int level = getLoggerLevel();
    setLoggerLevel(3);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(gen1->getReplacedLayers().empty());
    const std::string log = testing::internal::GetCapturedStdout();
    setLoggerLevel(level);
    EXPECT_NE(log.find("Replace config is empty!"), std::string::npos) << log;

    // Element 0 belongs to the picture, element 2 to no asset; in element 1 the later "text"
    // wins and a "stroke" that is not a string is passed over.
    ASSERT_TRUE(config.setReplaceableConfig(
        R"([{"power_text": {"text": "picture"}},
            {"power_text": {"text": "B", "fill": "#80FF0000", "text": "C", "stroke": 5}},
            {"power_text": {"text": "no asset"}}])",
        false));
    EXPECT_TRUE(gen1->getReplacedLayers().empty());
    const UserTextData* data = words->getUserTextData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getContent(), "C");
    EXPECT_TRUE(data->fillColorChanged());
    EXPECT_NEAR(data->getFillColor().a, 128.0 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(data->getFillColor().r, 1.0f);
    EXPECT_FALSE(data->strokeColorChanged());

    // A root that is not an array is never stored; the passes add nothing for one.
    EXPECT_FALSE(config.setReplaceableConfig(R"({"power_text": {"text": "x"}})", false));
    JsonDocument object;
    object.Parse(R"({"replaces": [{"d_key": "x"}]})");
    std::vector<ReplaceableData> list;
    gen1->handleDynamicTemplate(object, list);
    gen1->handleNormalTemplate(object, list);
    EXPECT_TRUE(list.empty());
}

TEST(FirstGenerationList, AssetDataTakesTheNamedFieldsOfTheRightType) {
    ReplaceSourceManager gen1(nullptr);
    JsonDocument entry;
    entry.Parse(R"({"d_key": "a", "d_key_prefix": "p", "type": 2, "text": "t", "fill": "#F00",
        "stroke": 7, "font_file": "f.ttf", "file": "x.png", "type": "3", "d_key": "b",
        "other": 1})");
    ReplaceAssetData data;
    data.stroke = "kept";
    gen1.parseReplaceAssetJson(std::move(static_cast<JsonValue&>(entry)), data);
    EXPECT_EQ(data.dKey, "b");
    EXPECT_EQ(data.dKeyPrefix, "p");
    EXPECT_EQ(data.type, 2);
    EXPECT_EQ(data.text, "t");
    EXPECT_EQ(data.fill, "#F00");
    EXPECT_EQ(data.stroke, "kept");
    EXPECT_EQ(data.fontFile, "f.ttf");
    EXPECT_EQ(data.file, "x.png");
    EXPECT_EQ(data.reserved, 0);
}

TEST(FirstGenerationList, ColourTextsPackAsArgb) {
    const struct {
        const char* text;
        uint32_t packed;
    } cases[] = {{"#80FF0000", 0x80FF0000u}, {"#00FF00", 0xFF00FF00u}, {"#F00", 0xFFFF0000u},
                 {"#8F00", 0x88FF0000u},     {"red", 0xFFFFFFFFu},     {"#12345", 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        uint32_t packed = 0;
        EXPECT_TRUE(ReplaceSourceManager::packColor(c.text, packed)) << c.text;
        EXPECT_EQ(packed, c.packed) << c.text;
    }
}

// --- Dynamic templates ---

namespace {

class FirstGenerationDynamicTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        const std::string assets =
            R"({"key": "k_s_a", "type": 3, "name": "s_a"}, {"key": "k_s_b", "type": 3, "name": "s_b"}, )"
            R"({"key": "user", "type": 1, "name": "user.png", "size": [16, 8]}, )"
            R"({"key": "text1", "type": 1, "name": "text1.png", "size": [16, 8], )"
            R"("ui": {"type": 2, "area": [0, 0, 16, 8]}}, )"
            R"({"key": "text2", "type": 1, "name": "text2.png", )"
            R"("ui": {"type": 2, "area": [0, 0, 16, 8]}})";
        const std::string text =
            R"({"config_v": 3, "type": 2, "uuid": "first-generation", "fps": 30, )"
            R"("size": [32, 16], "segments": [)" +
            comp("A", kWidth, kHeight,
                 {layer("k_s_a", 0, 0, "dimg_1"),
                  withId(layer("text1", 16, 0, "dtext_1.1"), "../../x"),
                  layer("user", 0, 8, "dtext_1.3"), layer("user", 16, 8, "badge"),
                  layer("text2", 24, 8, "plain")}) +
            ", " +
            comp("B", kWidth, kHeight,
                 {layer("k_s_b", 0, 0, "dimg"), layer("user", 16, 0, "dimg.1"),
                  layer("user", 16, 8, "dtext.1")}) +
            R"(], "sources": [)" + sourceComp("s_a") + ", " + sourceComp("s_b") +
            R"(], "assets": [)" + assets + "]}";
        mFolder.write("tpl/ze.json", text);
        mFolder.write("tpl/assets/.keep", "");
        for (const char* name : {"user", "text1", "text2"}) {
            writeSolidPng(mFolder.path(std::string("tpl/assets/") + name + ".png"),
                          {128, 128, 128, 255}, 16, 8);
        }
        for (int i = 0; i < 3; ++i) {
            mFiles.push_back(mFolder.path("file" + std::to_string(i) + ".png"));
            writeSolidPng(mFiles.back(), {255, 0, 0, 255}, 16, 8);
        }
    }

    void TearDown() override {
        mContext.reset();
        mConfig.reset();
        GLTest::TearDown();
    }

    void build(const std::string& description) {
        mConfig = std::make_unique<Config>(TemplateOpener::OpenConfig(mFolder.path("tpl")));
        ASSERT_TRUE(mConfig->setReplaceableConfig(description, false));
        mContext = std::make_unique<RenderContext>(mConfig.get(), mGL->context(), false, 0u, -1);
        ASSERT_TRUE(mContext->valid());
    }

    const DynamicConstructResult* result(unsigned long index) {
        return static_cast<const DynamicConstructResult*>(mContext->dynamicConstructResult(index));
    }

    TemplateFolder mFolder;
    std::vector<std::string> mFiles;
    std::unique_ptr<Config> mConfig;
    std::unique_ptr<RenderContext> mContext;
};

}  // namespace

TEST_F(FirstGenerationDynamicTest, ListFindsSlotsPerSegmentEntryAndKey) {
    // Element 1 has no main file, so element 2 is the second segment element and uses B.
    build(R"([{"main_file": ")" + mFiles[0] + R"(", "replaces": [
                  {"type": 1, "file": "a"}, {"type": 1}, {"type": 3, "text": "t"}]},
              {"replaces": [{"type": 1, "d_key": "badge"}, {"type": 1, "file": "b"}]},
              {"main_file": ")" +
          mFiles[1] + R"(", "replaces": [{"type": 1}, {"type": 2, "d_key_prefix": "dimg"}]}])");
    const DynamicConstructResult* first = result(0);
    const DynamicConstructResult* second = result(1);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    ASSERT_EQ(first->segments.size(), 1u);
    ASSERT_EQ(second->segments.size(), 1u);

    testing::internal::CaptureStdout();
    const std::vector<ReplaceableData> list = mContext->replaceSourceManager()->getReplacedLayers();
    const std::string log = testing::internal::GetCapturedStdout();
    const struct {
        bool found;
        std::vector<std::string> keys;
        RenderComp* comp;
        std::string mainFile;
        int type;
    } expected[] = {
        {true, {"dtext_1.1"}, first->segments[0], mFiles[0], 1},
        // No "dtext_1.2" in A.
        {false, {}, nullptr, mFiles[0], 1},
        // The third entry looks for ".3".
        {true, {"dtext_1.3"}, first->segments[0], mFiles[0], 3},
        // "badge" from the main composition (A is placed once).
        {true, {"badge"}, mContext.get(), "", 1},
        {false, {}, nullptr, "", 1},
        // B's slot key "dimg" is kept whole: "dimg.1", not "dtext.1".
        {true, {"dimg.1"}, second->segments[0], mFiles[1], 1},
        // Under the prefix "dimg" the second entry looks for "dimg.2": none.
        {false, {}, nullptr, mFiles[1], 2},
    };
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        const ReplaceableData& record = list[i];
        EXPECT_EQ(record.found, expected[i].found);
        EXPECT_EQ(record.mainFile, expected[i].mainFile);
        EXPECT_EQ(record.assetData.type, expected[i].type);
        std::vector<std::string> keys;
        for (RenderAVLayer* layer : record.layers) keys.push_back(layer->uiKey());
        EXPECT_EQ(keys, expected[i].keys);
        EXPECT_EQ(record.comps.size(), record.layers.size());
        EXPECT_EQ(record.layerIds.size(), record.layers.size());
        if (!record.comps.empty()) {
            EXPECT_EQ(record.comps[0], expected[i].comp);
        }
        // Not-found segment entries carry no text; not-found key entries do.
        EXPECT_EQ(record.json.empty(), !record.found && !record.mainFile.empty());
    }
    EXPECT_EQ(list[0].layerIds[0], "../../x");
    EXPECT_EQ(list[3].assetData.dKey, "badge");
    EXPECT_EQ(occurrences(log, "Can not find replaceable layer on " + mFiles[0] + "!"), 1u);
    EXPECT_EQ(occurrences(log, "Can not find replaceable layer on " + mFiles[1] + "!"), 1u);
    EXPECT_EQ(occurrences(log, "Can not find [d_key] or [d_key] is empty!"), 1u);
}

TEST_F(FirstGenerationDynamicTest, APlainRenderManagerFindsNothing) {
    build(R"([{"main_file": ")" + mFiles[0] + R"(", "replaces": [{"type": 1}]},
              {"replaces": [{"type": 1, "d_key": "badge"}]}])");
    RenderManager plain(mConfig.get(), false, 0u, -1);
    testing::internal::CaptureStdout();
    const std::vector<ReplaceableData> list = plain.replaceSourceManager()->getReplacedLayers();
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].found);
    EXPECT_FALSE(list[1].found);
    EXPECT_NE(log.find("Can not find replaceable layer on " + mFiles[0] + "!"), std::string::npos);
}

TEST_F(FirstGenerationDynamicTest, ReplaceShowsFilesAndTextPicturesAndOverrides) {
    build(R"([{"main_file": ")" + mFiles[0] + R"(", "replaces": [
                  {"type": 2, "text": "Hi", "fill": "#80FF0000"}, {"type": 1}, {"type": 1, "file": ")" +
          mFiles[2] + R"("}]},
              {"replaces": [{"type": 1, "d_key": "badge", "file": "/nonexistent/x.png"},
                            {"type": 2, "d_key": "caption", "text": "New", "fill": "#FF00FF00"},
                            {"type": 3, "d_key": "caption", "text": "Newer"},
                            {"type": 2, "d_key": "plain", "text": "No size"},
                            {"type": 1, "d_key": "gone", "file": ")" +
          mFiles[2] + R"("},
                            {"type": "1", "d_key": "badge", "file": ")" +
          mFiles[2] + R"("}]},
              {"main_file": ")" +
          mFiles[1] + R"("}])");
    std::vector<RenderLayer*> found;
    mContext->digLayersByUIKey("dtext_1.1", found);
    ASSERT_EQ(found.size(), 1u);
    auto* title = dynamic_cast<RenderAVLayer*>(found[0]);
    found.clear();
    mContext->digLayersByUIKey("badge", found);
    ASSERT_EQ(found.size(), 1u);
    auto* badge = dynamic_cast<RenderAVLayer*>(found[0]);
    found.clear();
    mContext->digLayersByUIKey("dtext_1.3", found);
    ASSERT_EQ(found.size(), 1u);
    auto* third = dynamic_cast<RenderAVLayer*>(found[0]);
    found.clear();
    mContext->digLayersByUIKey("plain", found);
    ASSERT_EQ(found.size(), 1u);
    auto* plain = dynamic_cast<RenderAVLayer*>(found[0]);
    ASSERT_TRUE(title && badge && third && plain);
    // A text layer (no asset description, so no "ui") and a layer that goes before replace.
    RenderTextLayer* caption = mContext->addText("old", "");
    caption->setUIKey("caption");
    auto* gone = new RenderAVLayer(mContext.get());
    gone->setUIKey("gone");
    gone->setSourceID(badge->sourceID(), true);
    mContext->addLayer(gone, false, GroupContent);
    AVSource* badgeBefore = badge->layerSource();
    AVSource* plainBefore = plain->layerSource();

    ReplaceSourceManager* gen1 = mContext->replaceSourceManager();
    std::vector<ReplaceableData> list = gen1->getReplacedLayers();
    ASSERT_EQ(list.size(), 9u);
    EXPECT_TRUE(list[7].found);
    mContext->removeLayer(gone);
    delete gone;

    // The template folder cannot be written to (for a user that is not root), and nothing may be
    // written into it anyway.
    const std::set<std::string> before = filesUnder(mFolder.folder());
    const size_t sources = mContext->allSources().size();
    chmod(mFolder.path("tpl/assets").c_str(), 0555);
    chmod(mFolder.path("tpl").c_str(), 0555);
    const ReplaceSourceManager::Counts counts = gen1->replace(list);
    chmod(mFolder.path("tpl").c_str(), 0755);
    chmod(mFolder.path("tpl/assets").c_str(), 0755);
    EXPECT_EQ(filesUnder(mFolder.folder()), before);

    // Applied: the text picture, the file, both caption overrides. Passed over: the entry not
    // found, the file that does not open, the picture without a canvas size (its override goes
    // to a picture, which takes none), the layer that is gone, the type that is a string.
    EXPECT_EQ(counts.applied, 4);
    EXPECT_EQ(counts.passedOver, 5);
    ASSERT_NE(title->layerSource(), nullptr);
    const std::string picture = title->layerSource()->mainFile();
    EXPECT_EQ(picture.rfind(TempDirectory::path() + "/", 0), 0u) << picture;
    EXPECT_EQ(picture.substr(picture.size() - 4), ".png");
    EXPECT_TRUE(title->layerSource()->isValid());
    ASSERT_NE(third->layerSource(), nullptr);
    EXPECT_EQ(third->layerSource()->mainFile(), mFiles[2]);
    // The file that does not open is not registered and the badge keeps its source.
    EXPECT_EQ(badge->layerSource(), badgeBefore);
    EXPECT_EQ(plain->layerSource(), plainBefore);
    EXPECT_EQ(mContext->allSources().size(), sources + 2);
    const UserTextData* overrides = caption->layerSource()->getUserTextData();
    ASSERT_NE(overrides, nullptr);
    EXPECT_EQ(overrides->getContent(), "Newer");
    EXPECT_FALSE(overrides->fillColorChanged());
}
