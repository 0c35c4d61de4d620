// A small ZE2 folder built by the render context and drawn on the GPU: a red solid at opacity
// 50 over the left half of a blue one. Pixels worked out by hand: red over blue at 0.5 gives
// (0.5, 0, 0.5) opaque on the left, the blue alone on the right.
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

// Writes a one-composition template to a temporary folder, opens it, draws it once and compares
// pixels read back from the output texture. The JSON goes to ze.json, through the opener's reader
// into Config, and from there into the render context. The blue solid is centred at (10, 5) and
// fills the 20 x 10 frame; the red one is 10 wide about x = 5, so it spans x 0..10.
const char kTemplate[] = R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
    "size": [20, 10],
    "assets": [
        {"key": "blue", "type": 4, "name": "#0000FF", "size": [20, 10]},
        {"key": "red", "type": 4, "name": "#FF0000", "size": [10, 10]}
    ],
    "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [20, 10], "layers": [
        {"l": 0, "f": 5, "a": 1, "s": "blue", "r": [0, 0, 2],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [10, 5, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [10, 5, 0]}]}]}},
        {"l": 0, "f": 5, "a": 2, "s": "red", "r": [0, 0, 2],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [5, 5, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [5, 5, 0]},
             {"m": "ADBE Opacity", "g": 0, "t": 5, "v": 50}]}]}}
    ]}]})";

class ZE2RenderTest : public GLTest {};

}  // namespace

TEST_F(ZE2RenderTest, HalfOpaqueSolidOverAnother) {
    const fs::path folder = fs::temp_directory_path() / "ze2-render-test";
    fs::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the opener reads it.
    std::ofstream(folder / "ze.json") << kTemplate;
    {
        OpenedTemplate opened = TemplateOpener::Open(folder.string(), ReaderOptions());
        ASSERT_TRUE(opened.reader);
        // The reader moves out of opened here. The config is declared before the context, which
        // takes a pointer to it, so it is destroyed after it.
        Config config(folder.string(), opened.type, std::move(opened.reader));
        RenderContext context(&config, mGL->context(), false, 0, -1);
        ASSERT_TRUE(context.valid());
        context.draw(nullptr, TimeUnit());
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        ASSERT_TRUE(output);
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        ASSERT_EQ(pixels.size(), 200u);
        for (int y : {0, 5, 9}) {
            // Pixels are packed 20 to a row; every row looks the same, so the order of rows does
            // not matter.
            const size_t row = static_cast<size_t>(y) * 20;
            // Half of 255 is 127.5, so the tolerance of 1 admits rounding either way. The probes
            // stay clear of the edge at x = 10.
            EXPECT_TRUE(PixelNear(pixels[row + 2], {128, 0, 128, 255}, 1)) << "left, row " << y;
            EXPECT_TRUE(PixelNear(pixels[row + 8], {128, 0, 128, 255}, 1)) << "left, row " << y;
            EXPECT_TRUE(PixelNear(pixels[row + 12], {0, 0, 255, 255}, 1)) << "right, row " << y;
            EXPECT_TRUE(PixelNear(pixels[row + 18], {0, 0, 255, 255}, 1)) << "right, row " << y;
        }
    }
    fs::remove_all(folder);
}
