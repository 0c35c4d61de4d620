// The template-bound render manager: loading a ZE2 folder, the replace-source map, blank
// canvases and failed loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/AVSource.h"

using namespace Tolvane::Core;
namespace fs = std::filesystem;

namespace {

// Both assets carry a "ui" object, which is what brings them into the replace-source map; a layer
// shows just "red".
const char kTemplate[] = R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
    "size": [200, 100],
    "assets": [
        {"key": "red", "type": 4, "name": "#FF0000", "size": [100, 50], "ui": {"type": 1}},
        {"key": "gone", "type": 1, "name": "../gone.png", "ui": {"type": 1}}
    ],
    "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [200, 100],
               "layers": [{"l": 0, "f": 0, "a": 5, "s": "red", "r": [0, 0, 2]}]}]})";

// The reader moves into the Config that the caller then owns. A folder that cannot be opened still
// yields a Config here, and the failure shows later in the context's valid().
std::unique_ptr<Config> openFolder(const std::string& folder) {
    OpenedTemplate opened = TemplateOpener::Open(folder, ReaderOptions());
    return std::make_unique<Config>(folder, opened.type, std::move(opened.reader));
}

}  // namespace

TEST(RenderContext, LoadsANormalZE2TemplateAndMapsReplaceableAssets) {
    const fs::path folder = fs::temp_directory_path() / "render-context-ze2";
    fs::create_directories(folder);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the template is opened.
    std::ofstream(folder / "ze.json") << kTemplate;
    {
        // This block ends before the folder is removed, so the context goes first, then the Config
        // with its reader, and then the files.
        std::unique_ptr<Config> config = openFolder(folder.string() + "/");
        ASSERT_TRUE(config->isValid());
        // No GL context is passed: loading the tree and filling the map are tested without
        // drawing.
        RenderContext context(config.get(), false, 0u, -1);
        EXPECT_TRUE(context.valid());
        ASSERT_EQ(context.layers().size(), 1u);
        const auto& map = context.getReplaceSourceMap();
        // The count of 2 includes "gone", which has no layer and no source.
        ASSERT_EQ(map.size(), 2u);
        ASSERT_EQ(map.count("red"), 1u);
        EXPECT_EQ(map.at("red"), context.source("red"));
        EXPECT_NE(map.at("red"), nullptr);
        // A name that leaves the folder is refused: the key stays, with no source.
        ASSERT_EQ(map.count("gone"), 1u);
        EXPECT_EQ(map.at("gone"), nullptr);
    }
    fs::remove_all(folder);
}

TEST(RenderContext, BlankCanvasLoadsAndAMissingTemplateIsInvalid) {
    // This Config is made from plain values, with no folder or reader behind it, and still gives a
    // valid tree, just one without layers.
    Config blank(64, 32, 25.0, 50, "main", TemplateTypeNormal);
    RenderContext canvas(&blank, false, 0u, -1);
    EXPECT_TRUE(canvas.valid());
    EXPECT_TRUE(canvas.layers().empty());

    std::unique_ptr<Config> missing = openFolder("/nonexistent-template-folder/");
    RenderContext broken(missing.get(), false, 0u, -1);
    EXPECT_FALSE(broken.valid());
    // An explicit second load of the same missing template must fail as well, not report success
    // because a load was already tried.
    EXPECT_FALSE(broken.loadTemplate());
}
