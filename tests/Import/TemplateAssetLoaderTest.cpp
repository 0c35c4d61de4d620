// The shared asset step through its ZE1 entry point: the example's solid and photo become
// sources, names that leave the template folder are refused, and the application's files win.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using TolvaneTest::TemplateFolder;

namespace {

// The tests only read from this folder; altered descriptions are written to a TemplateFolder, so
// the example stays as it is.
const std::string kExample = std::string(TOLVANE_EXAMPLES_DIR) + "/ze1-basic";

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string rather than an error.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The example's description with the photo's name replaced.
std::string exampleWithPhotoNamed(const std::string& name) {
    std::string text = readText(kExample + "/config.json");
    const std::string from = "\"name\": \"photo.png\"";
    // The search needs this exact spelling, with one space after the colon, and replaces the first
    // match only. If the example's description is ever reformatted, the text comes back unchanged
    // and without a complaint, so keep the two in step.
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), "\"name\": \"" + name + "\"");
    return text;
}

}  // namespace

TEST(TemplateAssetLoader, ZE1AssetsBecomeSources) {
    Config config = TemplateOpener::OpenConfig(kExample);
    ASSERT_TRUE(config.isValid());
    // The manager is given the address of config, so config is declared first and is destroyed
    // after it.
    RenderManager manager(&config, false, 0u, -1);
    ASSERT_TRUE(manager.valid());
    const std::vector<std::string> ids = RenderContext::loadTemplateAsset(&manager, &config);
    // One id for the solid and one for the photo.
    ASSERT_EQ(ids.size(), 2u);
    for (const std::string& id : ids) {
        AVSource* source = manager.source(id);
        ASSERT_NE(source, nullptr) << id;
        // The ids are searched for the key rather than compared with it, because opening a config
        // puts a prefix in front of the template's names.
        if (id.find("solid_bg") != std::string::npos) {
            EXPECT_EQ(source->width(false), 320);
            EXPECT_EQ(source->height(false), 180);
        } else {
            EXPECT_NE(id.find("image_0"), std::string::npos) << id;
            // folderPath() ends with a slash, so the relative name is appended directly.
            EXPECT_EQ(source->mainFile(), config.folderPath() + "assets/photo.png");
        }
    }
    // A second load finds every key taken and makes nothing.
    EXPECT_TRUE(RenderContext::loadTemplateAsset(&manager, &config).empty());
    // Not a ZE1 description, or nothing to load into: nothing.
    EXPECT_TRUE(RenderContext::loadTemplateAsset(nullptr, &config).empty());
    Config blank(64, 32, 25.0, 50, "main", TemplateTypeNormal);
    RenderManager other(&blank, false, 0u, -1);
    EXPECT_TRUE(RenderContext::loadTemplateAsset(&other, &blank).empty());
}

TEST(TemplateAssetLoader, NamesLeavingTheFolderAreRefusedAndChosenFilesWin) {
    TemplateFolder folder;
    // Writing this file also creates the assets folder. The photo's name is taken relative to it:
    // the first ".." leads back to the template folder and the second one leaves it.
    folder.write("assets/readme.txt", "the photo is outside");
    folder.write("config.json", exampleWithPhotoNamed("../../photo.png"));
    {
        Config config = TemplateOpener::OpenConfig(folder.folder());
        ASSERT_TRUE(config.isValid());
        RenderManager manager(&config, false, 0u, -1);
        const std::vector<std::string> ids = RenderContext::loadTemplateAsset(&manager, &config);
        // A refused name costs only its own asset: the config stays valid and the remaining assets
        // are still loaded.
        ASSERT_EQ(ids.size(), 1u);  // the solid only
        EXPECT_NE(ids[0].find("solid_bg"), std::string::npos);
    }
    {
        // The file the application set for the photo's key is used instead.
        Config config = TemplateOpener::OpenConfig(folder.folder());
        std::string photoKey;
        // The loop ends with the key of the last replaceable asset, so the test relies on that
        // being the photo. The key is already in the form the manager uses as the source's id.
        for (const TemplateAsset& asset : config.replaceableAssets()) photoKey = asset.key;
        ASSERT_FALSE(photoKey.empty());
        const std::string chosen = kExample + "/assets/photo.png";
        // This has to happen before the assets are loaded, since loading is what picks the file.
        // The chosen path lies outside the template folder and is still accepted: the folder rule
        // binds names from the description, not files set by the application.
        config.setFileForAsset(photoKey, chosen);
        RenderManager manager(&config, false, 0u, -1);
        const std::vector<std::string> ids = RenderContext::loadTemplateAsset(&manager, &config);
        ASSERT_EQ(ids.size(), 2u);
        AVSource* photo = manager.source(photoKey);
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(photo->mainFile(), chosen);
    }
}

TEST(TemplateAssetLoader, ZE1TextAssetsBecomeTextSources) {
    TemplateFolder folder;
    folder.write("config.json", R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main",
        "fps": 25, "duration": 50,
        "comps": [{"name": "main", "fps": 10, "duration": 20, "size": [100, 50],
                   "layers": [{"type": 1, "source": "words"}]}],
        "assets": [{"key": "words", "type": 6, "name": "t", "size": [4, 6]}]})");
    Config config = TemplateOpener::OpenConfig(folder.folder());
    ASSERT_TRUE(config.isValid());
    RenderManager manager(&config, false, 0u, -1);
    ASSERT_TRUE(manager.valid());
    const std::vector<std::string> ids = RenderContext::loadTemplateAsset(&manager, &config);
    // The asset has no file behind it, yet it must still produce a source.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_NE(ids[0].find("words"), std::string::npos) << ids[0];
    AVSource* source = manager.source(ids[0]);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->sourceType(), kAVSourceTypeText);
    EXPECT_TRUE(source->getTextProvider());
    // A text source has no size of its own before it draws: it takes the row's.
    EXPECT_EQ(source->width(false), 4);
    EXPECT_EQ(source->height(false), 6);
}
