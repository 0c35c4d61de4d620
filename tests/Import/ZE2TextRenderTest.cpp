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
#include "support/ScratchFolder.h"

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

// Which of the four cells hold ink, as "1" or "0" from the left.
std::string cellsWithInk(const std::vector<Rgba8>& pixels) {
    std::string cells;
    for (int cell = 0; cell < 4; ++cell) {
        bool ink = false;
        for (int y = 50 - 28; y < 50 && !ink; ++y) {
            for (int x = 10 + 24 * cell + 3; x < 10 + 24 * cell + 21 && !ink; ++x) {
                ink = pixels[static_cast<size_t>(59 - y) * 120 + x][0] > 128;
            }
        }
        cells += ink ? '1' : '0';
    }
    return cells;
}

// "ABCD" at the layer's origin with one mask over layer x left..right (y -45..15), placed by
// anchor (anchorX, 0) at position (positionX, 50).
std::string maskedText(int anchorX, int positionX, int left, int right, bool inverted) {
    const std::string l = std::to_string(left), r = std::to_string(right);
    return R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
    "size": [120, 60], "assets": [],
    "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [120, 60],
        "bg": "#000000", "layers": [
        {"l": 3, "f": 133, "a": 1, "r": [0, 0, 2],
         "ss": {"m": "ADBE Text Layer", "g": 1, "gs": [
            {"m": "ADBE Transform Group", "g": 1, "gs": [
                {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [)" +
           std::to_string(anchorX) + R"(, 0, 0]},
                {"m": "ADBE Position", "g": 0, "t": 1, "v": [)" +
           std::to_string(positionX) + R"(, 50, 0]}]},
            {"m": "ADBE Mask Parade", "g": 2, "gs": [
                {"m": "ADBE Mask Atom", "g": 1, "i": 0, "mm": 1, "mi": )" +
           (inverted ? "true" : "false") + R"(, "gs": [
                    {"m": "ADBE Mask Shape", "g": 0, "t": 11, "v": {"v": [)" +
           l + ", -45, " + r + ", -45, " + r + ", 15, " + l + R"(, 15],
                        "i": [0, 0, 0, 0, 0, 0, 0, 0], "o": [0, 0, 0, 0, 0, 0, 0, 0],
                        "c": true}}]}]},
            {"m": "ADBE Text Properties", "g": 1, "gs": [
                {"m": "ADBE Text Document", "g": 0, "t": 12, "k": [
                    {"t": 0, "i": 3, "v": {"c": "ABCD", "s": 40, "fm": "DejaVu Sans Mono",
                                          "fi": "#FFFFFFFF"}}]}]}]}}
    ]}]})";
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

// A text layer's mask is in the layer's coordinates and moves with it, as its glyphs do: cell k
// spans layer x 24k..24k + 24, so a mask over layer x 24..72 keeps cells 1 and 2 wherever the
// layer is placed (read in composition space it would keep x 24..72 of the composition: part of
// cell 0, all of 1 and part of 2, which lie at x 10..34, 34..58 and 58..82).
TEST_F(ZE2TextRenderTest, MasksMoveWithTheLayer) {
    if (FontRegistry::SystemFontFiles().empty()) GTEST_SKIP() << "no system fonts";
    const struct {
        int anchorX, positionX;
        bool inverted;
        const char* cells;
    } cases[] = {
        {0, 10, false, "0110"},
        {24, 34, false, "0110"},  // anchor and position moved together: the same frame
        {0, 10, true, "1001"},
    };
    const TolvaneTest::ScratchFolder scratch("ze2-text-mask");
    const fs::path folder = scratch.path();
    for (const auto& c : cases) {
        SCOPED_TRACE("anchor " + std::to_string(c.anchorX) + (c.inverted ? ", inverted" : ""));
        std::ofstream(folder / "ze.json", std::ios::trunc)
            << maskedText(c.anchorX, c.positionX, 24, 72, c.inverted);
        OpenedTemplate opened = TemplateOpener::Open(folder.string(), ReaderOptions());
        ASSERT_TRUE(opened.reader);
        Config config(folder.string(), opened.type, std::move(opened.reader));
        RenderContext context(&config, mGL->context(), false, 0, -1);
        ASSERT_TRUE(context.valid());
        context.draw(nullptr, TimeUnit());
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        ASSERT_TRUE(output);
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        ASSERT_EQ(pixels.size(), 7200u);
        EXPECT_EQ(cellsWithInk(pixels), c.cells);
    }
}
