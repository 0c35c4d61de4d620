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
