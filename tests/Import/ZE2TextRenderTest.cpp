// A ZE2 folder with a text layer built by the render context and drawn on the GPU, in DejaVu
// Sans Mono at 40 pixels: every capital advances 24 pixels and rises 29 above the baseline. The
// layer's layout origin sits at (10, 50); its Source Text holds "AB" until 1 s and "ABCD" from
// then on, white on the black background.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Text/FontRegistry.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
namespace fs = std::filesystem;

namespace {

const char kTemplate[] = R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
    "size": [120, 60], "assets": [],
    "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [120, 60],
        "bg": "#000000", "layers": [
        {"l": 3, "f": 133, "a": 1, "r": [0, 0, 2],
         "ss": {"m": "ADBE Text Layer", "g": 1, "gs": [
            {"m": "ADBE Transform Group", "g": 1, "gs": [
                {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
                {"m": "ADBE Position", "g": 0, "t": 1, "v": [10, 50, 0]}]},
            {"m": "ADBE Text Properties", "g": 1, "gs": [
                {"m": "ADBE Text Document", "g": 0, "t": 12, "k": [
                    {"t": 0, "i": 3, "v": {"c": "AB", "s": 40, "fm": "DejaVu Sans Mono",
                                          "fi": "#FFFFFFFF"}},
                    {"t": 1, "i": 3, "v": {"c": "ABCD", "s": 40, "fm": "DejaVu Sans Mono",
                                          "fi": "#FFFFFFFF"}}]}]}]}}
    ]}]})";

class ZE2TextRenderTest : public GLTest {};

// Columns holding ink in the row band of the capitals.
int inkedCells(const std::vector<Rgba8>& pixels) {
    int cells = 0;
    for (int cell = 0; cell < 4; ++cell) {
        bool ink = false;
        for (int y = 50 - 28; y < 50 && !ink; ++y) {
            for (int x = 10 + 24 * cell + 3; x < 10 + 24 * cell + 21 && !ink; ++x) {
                ink = pixels[static_cast<size_t>(59 - y) * 120 + x][0] > 128;
            }
        }
        if (ink) ++cells;
    }
    return cells;
}

}  // namespace

TEST_F(ZE2TextRenderTest, SourceTextKeyframesSwitchTheContent) {
    if (FontRegistry::SystemFontFiles().empty()) GTEST_SKIP() << "no system fonts";
    const fs::path folder = fs::temp_directory_path() / "ze2-text-render-test";
    fs::create_directories(folder);
    std::ofstream(folder / "ze.json") << kTemplate;
    {
        OpenedTemplate opened = TemplateOpener::Open(folder.string(), ReaderOptions());
        ASSERT_TRUE(opened.reader);
        Config config(folder.string(), opened.type, std::move(opened.reader));
        RenderContext context(&config, mGL->context(), false, 0, -1);
        ASSERT_TRUE(context.valid());
        const struct {
            double seconds;
            int cells;
        } frames[] = {{0.0, 2}, {0.96, 2}, {1.0, 4}, {1.5, 4}};
        for (const auto& frame : frames) {
            context.draw(nullptr, TimeUnit(frame.seconds, 25.0));
            std::shared_ptr<GLTexture> output = context.getOutputTexture();
            ASSERT_TRUE(output);
            const std::vector<Rgba8> pixels = ReadTexture(*output);
            ASSERT_EQ(pixels.size(), 7200u);
            EXPECT_EQ(inkedCells(pixels), frame.cells) << frame.seconds;
            // Above the capitals and below the baseline the background stays black.
            EXPECT_TRUE(
                PixelNear(pixels[static_cast<size_t>(59 - 10) * 120 + 30], {0, 0, 0, 255}, 0));
            EXPECT_TRUE(
                PixelNear(pixels[static_cast<size_t>(59 - 55) * 120 + 30], {0, 0, 0, 255}, 0));
        }
    }
    fs::remove_all(folder);
}
