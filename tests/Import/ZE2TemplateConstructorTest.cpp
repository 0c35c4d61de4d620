// ZE2 template construction from a small folder: compositions, layers, solid and composition
// sources, duplicate names, a malformed size, refused presets and the animation overlay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE2/ZE2_TemplateConstructor.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

using namespace Tolvane::Core;
namespace fs = std::filesystem;

namespace {

class TemplateFolder {
public:
    TemplateFolder() {
        mPath = fs::temp_directory_path() /
                ("ze2-construct-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(mPath / "datas");
    }
    ~TemplateFolder() {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(mPath / name) << text;
    }
    std::string path() const { return mPath.string() + "/"; }

private:
    fs::path mPath;
};

const char kTemplate[] = R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
    "size": [200, 100], "interpolate_key": false,
    "assets": [
        {"key": "red", "type": 4, "name": "#FF0000", "size": [100, 50]},
        {"key": "pre", "type": 3, "name": "inner", "size": [40, 20]},
        {"key": "escape", "type": 1, "name": "x.png", "preset": ["../outside.png"]}
    ],
    "comps": [
        {"name": "inner", "id": 2, "fps": 25, "duration": 25, "size": [40, 20], "layers": [
            {"l": 0, "f": 0, "a": 1, "s": "red", "r": [0, 0, 1]}]},
        {"name": "inner", "id": 3, "size": [8, 8], "layers": []},
        {"name": "odd", "id": 4, "size": [10], "layers": []},
        {"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [200, 100], "layers": [
            {"l": 0, "f": 0, "a": 5, "s": "red", "r": [0, 0, 2],
             "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1,
                    "gs": [{"m": "ADBE Opacity", "g": 0, "t": 5, "v": 50}]}]}},
            {"l": 0, "f": 0, "a": 6, "s": "pre", "r": [0, 0, 2]},
            {"l": 7, "f": 0}
        ]}
    ]})";

const char kAnimation[] = R"([
    {"p": "1:5$$0:ADBE Transform Group$$0:ADBE Position",
     "k": [{"t": 0, "i": 1, "v": [0, 300, 0]}, {"t": 0.5, "i": 1, "v": [0, 200, 0]}]},
    {"p": "9:5$$0:ADBE Transform Group$$0:ADBE Position",
     "k": [{"t": 0, "i": 1, "v": [7, 7, 7]}]}
])";

std::shared_ptr<KeyframeStream> transformStream(RenderLayer* layer, const std::string& name) {
    auto group = std::dynamic_pointer_cast<NamedGroupStream>(
        layer->streamGroup()->stream("ADBE Transform Group"));
    return group ? std::dynamic_pointer_cast<KeyframeStream>(group->stream(name)) : nullptr;
}

}  // namespace

TEST(ZE2TemplateConstructor, BuildsCompositionsSourcesAndOverlay) {
    TemplateFolder folder;
    folder.write("ze.json", kTemplate);
    folder.write("datas/animation.json", kAnimation);
    OpenedTemplate opened = TemplateOpener::Open(folder.path(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    Config config(folder.path(), opened.type, std::move(opened.reader));
    ASSERT_TRUE(config.isValid());
    RenderManager manager(&config, false, 0u, -1);

    ZE2_TemplateConstructor constructor(&manager, &config);
    ASSERT_TRUE(constructor.ok());

    // The main composition is the manager itself; the invalid layer kind is left out.
    ASSERT_EQ(manager.layers().size(), 2u);
    RenderLayer* solid = manager.layer("5");
    ASSERT_NE(solid, nullptr);
    EXPECT_DOUBLE_EQ(transformStream(solid, "ADBE Opacity")->defaultValue()->number(), 50.0);

    // The first "inner" is built, the second skipped; a one-element size keeps the default.
    RenderComp* inner = manager.comp("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->layers().size(), 1u);
    EXPECT_EQ(inner->compWidth(false), 40);
    EXPECT_EQ(constructor.compIdNames().count(3), 0u);
    RenderComp* odd = manager.comp("odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(odd->compWidth(false), 10);

    // Sources: the red solid of 100 x 50 and the composition; the escaping preset is refused.
    ASSERT_EQ(constructor.sources().count("red"), 1u);
    AVSource* red = manager.source("red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->width(false), 100);
    EXPECT_EQ(red->height(false), 50);
    EXPECT_FLOAT_EQ(red->sourceColor().r, 1.0f);
    EXPECT_FLOAT_EQ(red->sourceColor().g, 0.0f);
    ASSERT_NE(manager.source("pre"), nullptr);
    EXPECT_EQ(manager.source("pre")->sourceComp(), inner);
    EXPECT_EQ(manager.source("escape"), nullptr);

    // The overlay: hold keys ("interpolate_key" false), y 300 before 0.5 s and 200 from it on;
    // the entry for an unknown composition id changes nothing.
    const auto position = transformStream(solid, "ADBE Position");
    ASSERT_TRUE(position);
    ASSERT_EQ(position->keyframeSize(), 2);
    EXPECT_FLOAT_EQ(position->progress(499)->vec3().y, 300.0f);
    EXPECT_FLOAT_EQ(position->progress(500)->vec3().y, 200.0f);
}

TEST(ZE2TemplateConstructor, RefusesUnparsableAndNullMainComposition) {
    TemplateFolder folder;
    folder.write("ze.json", kTemplate);
    OpenedTemplate opened = TemplateOpener::Open(folder.path(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    Config config(folder.path(), opened.type, std::move(opened.reader));
    RenderManager manager(&config, false, 0u, -1);
    ZE2_TemplateConstructor constructor(&manager, &config,
                                        [](RenderManager*, const std::string&) { return nullptr; });
    EXPECT_FALSE(constructor.ok());
    EXPECT_TRUE(manager.layers().empty());
    EXPECT_EQ(manager.source("red"), nullptr);
}
