// A ZE2 folder with a shape layer built by the render context and drawn on the GPU: a vector
// group holding a 20 x 20 rectangle about (20, 20), filled red and stroked blue 4 wide on top,
// and, before the group, a small ellipse trimmed away entirely (the trim sees only the paths
// before it) with a green fill. Pixels worked
// out by hand over the black background: red inside 12..28, blue on the outline band 8..12,
// nothing outside 8..32.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
namespace fs = std::filesystem;

namespace {

const char kTemplate[] = R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
    "size": [40, 40], "assets": [],
    "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [40, 40],
        "bg": "#000000", "layers": [
        {"l": 4, "f": 133, "a": 1, "r": [0, 0, 2],
         "ss": {"m": "ADBE Vector Layer", "g": 1, "gs": [
            {"m": "ADBE Transform Group", "g": 1, "gs": [
                {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
                {"m": "ADBE Position", "g": 0, "t": 1, "v": [0, 0, 0]}]},
            {"m": "ADBE Root Vectors Group", "g": 2, "gs": [
                {"m": "ADBE Vector Shape - Ellipse", "g": 1, "i": 0, "gs": [
                    {"m": "ADBE Vector Ellipse Size", "g": 0, "t": 4, "v": [6, 6]},
                    {"m": "ADBE Vector Ellipse Position", "g": 0, "t": 3, "v": [36, 4]}]},
                {"m": "ADBE Vector Filter - Trim", "g": 1, "i": 1, "gs": [
                    {"m": "ADBE Vector Trim End", "g": 0, "t": 5, "v": 0}]},
                {"m": "ADBE Vector Graphic - Fill", "g": 1, "i": 2, "gs": [
                    {"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [0, 1, 0, 1]}]},
                {"m": "ADBE Vector Group", "g": 1, "i": 3, "gs": [
                    {"m": "ADBE Vectors Group", "g": 2, "gs": [
                        {"m": "ADBE Vector Shape - Rect", "g": 1, "i": 0, "gs": [
                            {"m": "ADBE Vector Rect Size", "g": 0, "t": 4, "v": [20, 20]},
                            {"m": "ADBE Vector Rect Position", "g": 0, "t": 3, "v": [20, 20]}]},
                        {"m": "ADBE Vector Graphic - Fill", "g": 1, "i": 1, "gs": [
                            {"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [1, 0, 0, 1]}]},
                        {"m": "ADBE Vector Graphic - Stroke", "g": 1, "i": 2, "gs": [
                            {"m": "ADBE Vector Stroke Color", "g": 0, "t": 6, "v": [0, 0, 1, 1]},
                            {"m": "ADBE Vector Stroke Width", "g": 0, "t": 5, "v": 4}]},
                        {"m": "ADBE Vector Unknown Thing", "g": 1, "i": 3, "gs": []}]}]}
            ]}]}}
    ]}]})";

class ZE2ShapeRenderTest : public GLTest {};

}  // namespace

TEST_F(ZE2ShapeRenderTest, VectorGroupWithFillAndStroke) {
    const fs::path folder = fs::temp_directory_path() / "ze2-shape-render-test";
    fs::create_directories(folder);
    std::ofstream(folder / "ze.json") << kTemplate;
    {
        OpenedTemplate opened = TemplateOpener::Open(folder.string(), ReaderOptions());
        ASSERT_TRUE(opened.reader);
        Config config(folder.string(), opened.type, std::move(opened.reader));
        RenderContext context(&config, mGL->context(), false, 0, -1);
        ASSERT_TRUE(context.valid());
        context.draw(nullptr, TimeUnit());
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        ASSERT_TRUE(output);
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        ASSERT_EQ(pixels.size(), 1600u);
        // Rows from the top.
        auto at = [&](int x, int y) { return pixels[static_cast<size_t>(39 - y) * 40 + x]; };
        EXPECT_TRUE(PixelNear(at(20, 20), {255, 0, 0, 255}, 1));
        EXPECT_TRUE(PixelNear(at(14, 25), {255, 0, 0, 255}, 1));
        EXPECT_TRUE(PixelNear(at(10, 20), {0, 0, 255, 255}, 1));
        EXPECT_TRUE(PixelNear(at(20, 29), {0, 0, 255, 255}, 1));
        const Rgba8 black = {0, 0, 0, 255};
        EXPECT_TRUE(PixelNear(at(5, 20), black, 0));
        EXPECT_TRUE(PixelNear(at(34, 34), black, 0));
        // The ellipse is trimmed to nothing: its green fill paints nothing.
        EXPECT_TRUE(PixelNear(at(36, 4), black, 0));
    }
    fs::remove_all(folder);
}

// At resolution ratio 0.5 the outlines scale with the picture: red inside 6..14, the blue band
// 4..6 and 14..16, nothing outside 4..16 on the 20 x 20 output.
TEST_F(ZE2ShapeRenderTest, OutlinesFollowTheResolutionRatio) {
    const fs::path folder = fs::temp_directory_path() / "ze2-shape-ratio-test";
    fs::create_directories(folder);
    std::ofstream(folder / "ze.json") << kTemplate;
    {
        OpenedTemplate opened = TemplateOpener::Open(folder.string(), ReaderOptions());
        ASSERT_TRUE(opened.reader);
        Config config(folder.string(), opened.type, std::move(opened.reader));
        config.getSettings()->setResolutionRatio(0.5f);
        RenderContext context(&config, mGL->context(), false, 0, -1);
        ASSERT_TRUE(context.valid());
        context.draw(nullptr, TimeUnit());
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        ASSERT_TRUE(output);
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        ASSERT_EQ(pixels.size(), 400u);
        auto at = [&](int x, int y) { return pixels[static_cast<size_t>(19 - y) * 20 + x]; };
        EXPECT_TRUE(PixelNear(at(10, 10), {255, 0, 0, 255}, 1));
        EXPECT_TRUE(PixelNear(at(7, 12), {255, 0, 0, 255}, 1));
        EXPECT_TRUE(PixelNear(at(4, 10), {0, 0, 255, 255}, 1));
        EXPECT_TRUE(PixelNear(at(10, 15), {0, 0, 255, 255}, 1));
        const Rgba8 black = {0, 0, 0, 255};
        EXPECT_TRUE(PixelNear(at(2, 10), black, 0));
        EXPECT_TRUE(PixelNear(at(17, 17), black, 0));
    }
    fs::remove_all(folder);
}

namespace {

// A shape layer of a red 20 x 20 square over layer x, y 0..20 with one added mask over layer
// x -5..10 (y -5..25), expanded by `expansion` and feathered by `feather` (stored, not drawn).
std::string maskedSquare(int anchor, int position, int expansion, int feather) {
    const std::string a = std::to_string(anchor), p = std::to_string(position);
    return R"({"type": 1, "main": "main", "fps": 25, "duration": 50, "size": [40, 40],
        "assets": [], "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 50,
        "size": [40, 40], "bg": "#000000", "layers": [{"l": 4, "f": 133, "a": 1, "r": [0, 0, 2],
        "ss": {"m": "ADBE Vector Layer", "g": 1, "gs": [
            {"m": "ADBE Transform Group", "g": 1, "gs": [
                {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [)" +
           a + ", " + a + R"(, 0]},
                {"m": "ADBE Position", "g": 0, "t": 1, "v": [)" +
           p + ", " + p + R"(, 0]}]},
            {"m": "ADBE Mask Parade", "g": 2, "gs": [
                {"m": "ADBE Mask Atom", "g": 1, "i": 0, "mm": 1, "mi": false, "gs": [
                    {"m": "ADBE Mask Shape", "g": 0, "t": 11, "v": {"v": [-5, -5, 10, -5, 10, 25,
                        -5, 25], "i": [0, 0, 0, 0, 0, 0, 0, 0], "o": [0, 0, 0, 0, 0, 0, 0, 0],
                        "c": true}},
                    {"m": "ADBE Mask Feather", "g": 0, "t": 4, "v": [)" +
           std::to_string(feather) + ", " + std::to_string(feather) + R"(]},
                    {"m": "ADBE Mask Offset", "g": 0, "t": 5, "v": )" +
           std::to_string(expansion) + R"(}]}]},
            {"m": "ADBE Root Vectors Group", "g": 2, "gs": [
                {"m": "ADBE Vector Shape - Rect", "g": 1, "i": 0, "gs": [
                    {"m": "ADBE Vector Rect Size", "g": 0, "t": 4, "v": [20, 20]},
                    {"m": "ADBE Vector Rect Position", "g": 0, "t": 3, "v": [10, 10]}]},
                {"m": "ADBE Vector Graphic - Fill", "g": 1, "i": 1, "gs": [
                    {"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [1, 0, 0, 1]}]}]}]}}
    ]}]})";
}

}  // namespace

// The mask of a shape layer is in the layer's coordinates: layer point l lands at
// l - anchor + position. Worked by hand (x of the kept part; the square spans y 10..30):
//   anchor 0 at 10: layer x 0..10 -> 10..20 (a mask read in composition space would keep 0..10,
//   where the square is not);
//   anchor 10 at 20, expanded by 3 and feathered by 4: layer x 0..13 -> 10..23;
//   the first again at resolution ratio 0.5: 5..10 on the 20 x 20 output.
TEST_F(ZE2ShapeRenderTest, MasksArePlacedByTheLayersTransform) {
    const struct {
        int anchor, position, expansion, feather;
        float ratio;
        std::vector<std::pair<int, bool>> probes;  // (x on row y = 20 x ratio, red)
    } cases[] = {
        {0, 10, 0, 0, 1.0f, {{5, false}, {12, true}, {18, true}, {23, false}}},
        {10, 20, 3, 4, 1.0f, {{8, false}, {12, true}, {22, true}, {25, false}}},
        {0, 10, 0, 0, 0.5f, {{3, false}, {6, true}, {9, true}, {12, false}}},
    };
    const fs::path folder = fs::temp_directory_path() / "ze2-shape-mask-test";
    fs::create_directories(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE("anchor " + std::to_string(c.anchor) + ", ratio " + std::to_string(c.ratio));
        std::ofstream(folder / "ze.json", std::ios::trunc)
            << maskedSquare(c.anchor, c.position, c.expansion, c.feather);
        OpenedTemplate opened = TemplateOpener::Open(folder.string(), ReaderOptions());
        ASSERT_TRUE(opened.reader);
        Config config(folder.string(), opened.type, std::move(opened.reader));
        config.getSettings()->setResolutionRatio(c.ratio);
        RenderContext context(&config, mGL->context(), false, 0, -1);
        ASSERT_TRUE(context.valid());
        context.draw(nullptr, TimeUnit());
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        ASSERT_TRUE(output);
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        const int side = static_cast<int>(40 * c.ratio);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
        const int y = side / 2;
        for (const auto& [x, red] : c.probes) {
            const Rgba8 pixel = pixels[static_cast<size_t>(side - 1 - y) * side + x];
            EXPECT_TRUE(PixelNear(pixel, red ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 0, 255}, 1))
                << "x " << x;
        }
    }
    fs::remove_all(folder);
}
