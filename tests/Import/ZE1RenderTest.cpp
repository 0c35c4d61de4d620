// ZE1 templates built by the render context and drawn on the GPU, pixels worked out by hand: the
// collapse rule of templates older than 1.4, a layer style, and one scene written as ZE1 and as
// ZE2 drawing the same frame 0. The effect and style are the stand-ins of ZE1TestDoubles.h.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The example's 128 x 96 picture: red, green, blue and white quadrants.
const std::string kPhoto = std::string(TOLVANE_EXAMPLES_DIR) + "/ze1-basic/assets/photo.png";

// Frame 0 of the template in the folder, top row first.
std::vector<Rgba8> drawFrameZero(void* glContext, const TemplateFolder& folder, int width,
                                 int height) {
    OpenedTemplate opened = TemplateOpener::Open(folder.folder(), ReaderOptions());
    EXPECT_TRUE(opened.reader);
    if (!opened.reader) return {};
    Config config(folder.folder(), opened.type, std::move(opened.reader));
    RenderContext context(&config, glContext, false, 0, -1);
    EXPECT_TRUE(context.valid());
    if (!context.valid()) return {};
    context.draw(nullptr, TimeUnit());
    std::shared_ptr<GLTexture> output = context.getOutputTexture();
    EXPECT_TRUE(output);
    if (!output) return {};
    std::vector<Rgba8> rows = ReadTexture(*output);
    EXPECT_EQ(rows.size(), static_cast<size_t>(width * height));
    if (rows.size() != static_cast<size_t>(width * height)) return {};
    std::vector<Rgba8> top(rows.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            top[static_cast<size_t>(y * width + x)] =
                rows[static_cast<size_t>((height - 1 - y) * width + x)];
        }
    }
    return top;
}

Rgba8 at(const std::vector<Rgba8>& pixels, int width, int x, int y) {
    return pixels[static_cast<size_t>(y * width + x)];
}

class ZE1RenderTest : public GLTest {
protected:
    std::vector<Rgba8> draw(const TemplateFolder& folder, int width, int height) {
        return drawFrameZero(mGL->context(), folder, width, height);
    }
};

const Rgba8 kBlue = {0, 0, 255, 255};
const Rgba8 kGreen = {0, 255, 0, 255};

}  // namespace

// 20 x 10 over blue: the photo scaled to 8 x 6 with its centre at (5, 5), so it covers x 1..8 and
// y 2..7, with an effect that paints its whole target green and the collapse bit set. Drawn at
// its own size (the flag cleared before 1.4) only that rectangle turns green; drawn collapsed,
// at the composition's size, everything does.
TEST_F(ZE1RenderTest, TemplatesOlderThan14DrawMediaLayersUncollapsed) {
    struct Case {
        const char* version;
        bool collapsed;
    };
    for (const Case& c : {Case{"1.3.9", false}, Case{"1.4.0", true}}) {
        SCOPED_TRACE(c.version);
        TemplateFolder folder;
        folder.write("assets/photo.png", readFile(kPhoto));
        folder.write("config.json", std::string(R"({"config_v": 2, "type": 1, "version": ")") +
                                        c.version + R"(", "main": "main", "fps": 25,
            "duration": 25,
            "comps": [{"name": "main", "fps": 25, "duration": 25, "size": [20, 10], "layers": [
              {"type": 1, "uuid": "bg", "source": "blue", "range": [0, 0, 25],
               "transform": {"p": [10, 5, 0], "a": [10, 5, 0]}},
              {"type": 131073, "uuid": "photo", "source": "photo", "range": [0, 0, 25],
               "transform": {"p": [5, 5, 0], "a": [64, 48, 0], "s": [0.0625, 0.0625]},
               "effects": [{"name": "TL_Test_Fill"}]}]}],
            "assets": [{"key": "blue", "type": 4, "name": "#FF0000FF", "size": [20, 10]},
                       {"key": "photo", "type": 1, "name": "photo.png", "size": [128, 96]}]})");
        const std::vector<Rgba8> pixels = draw(folder, 20, 10);
        ASSERT_EQ(pixels.size(), 200u);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool inPhoto = x >= 1 && x < 9 && y >= 2 && y < 8;
                const Rgba8 expected = c.collapsed || inPhoto ? kGreen : kBlue;
                EXPECT_TRUE(PixelNear(at(pixels, 20, x, y), expected, 0)) << x << "," << y;
            }
        }
    }
}

// A red 10 x 10 solid on the left of a white 20 x 10 one, with a colour overlay of blue at
// opacity 0.5: (0.5, 0, 0.5) on the left, white on the right. An overlay with too few numbers
// keeps its defaults (opacity 0: the red stays).
TEST_F(ZE1RenderTest, ColourOverlayStyle) {
    struct Case {
        const char* data;
        Rgba8 left;
    };
    for (const Case& c :
         {Case{"[0, 0, 0, 1, 0.5]", {128, 0, 128, 255}}, Case{"[0, 0, 0, 1]", {255, 0, 0, 255}}}) {
        SCOPED_TRACE(c.data);
        TemplateFolder folder;
        folder.write("config.json", std::string(R"({"config_v": 2, "type": 1,
            "version": "1.5.0", "main": "main", "fps": 25, "duration": 25,
            "comps": [{"name": "main", "size": [20, 10], "layers": [
              {"type": 1, "source": "white", "range": [0, 0, 25],
               "transform": {"p": [10, 5, 0], "a": [10, 5, 0]}},
              {"type": 1, "source": "red", "range": [0, 0, 25],
               "transform": {"p": [5, 5, 0], "a": [5, 5, 0]},
               "layerStyles": [{"name": "solidFill/enabled", "data": )") +
                                        c.data + R"(}]}]}],
            "assets": [{"key": "white", "type": 4, "name": "#FFFFFFFF", "size": [20, 10]},
                       {"key": "red", "type": 4, "name": "#FFFF0000", "size": [10, 10]}]})");
        const std::vector<Rgba8> pixels = draw(folder, 20, 10);
        ASSERT_EQ(pixels.size(), 200u);
        for (int y : {0, 5, 9}) {
            for (int x : {0, 4, 9}) EXPECT_TRUE(PixelNear(at(pixels, 20, x, y), c.left, 1));
            for (int x : {10, 15, 19}) {
                EXPECT_TRUE(PixelNear(at(pixels, 20, x, y), {255, 255, 255, 255}, 0));
            }
        }
    }
}

// One scene in both description formats: a blue 20 x 10 background and a red 8 x 4 solid turned
// by 90 degrees, stretched 1.5 times along its length, at opacity 0.5 around (10, 5): a 4 x 12
// bar at x 8..11 over the whole height, (0.5, 0, 0.5) there and blue elsewhere.
TEST_F(ZE1RenderTest, TheSameSceneInZE1AndZE2DrawsTheSameFrame) {
    TemplateFolder ze1;
    ze1.write("config.json", R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main",
        "fps": 25, "duration": 25,
        "comps": [{"name": "main", "fps": 25, "duration": 25, "size": [20, 10], "layers": [
          {"type": 1, "uuid": "1", "source": "blue", "range": [0, 0, 25],
           "transform": {"p": [10, 5, 0], "a": [10, 5, 0]}},
          {"type": 1, "uuid": "2", "source": "red", "range": [0, 0, 25],
           "transform": {"p": [10, 5, 0], "a": [4, 2, 0], "s": [1.5, 1], "r": 90, "t": 0.5}}]}],
        "assets": [{"key": "blue", "type": 4, "name": "#FF0000FF", "size": [20, 10]},
                   {"key": "red", "type": 4, "name": "#FFFF0000", "size": [8, 4]}]})");
    TemplateFolder ze2;
    ze2.write("ze.json", R"({"type": 1, "main": "main", "fps": 25, "duration": 25,
        "size": [20, 10],
        "assets": [{"key": "blue", "type": 4, "name": "#0000FF", "size": [20, 10]},
                   {"key": "red", "type": 4, "name": "#FF0000", "size": [8, 4]}],
        "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 25, "size": [20, 10],
          "layers": [
          {"l": 0, "f": 5, "a": 1, "s": "blue", "r": [0, 0, 1],
           "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1,
             "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [10, 5, 0]},
                    {"m": "ADBE Position", "g": 0, "t": 1, "v": [10, 5, 0]}]}]}},
          {"l": 0, "f": 5, "a": 2, "s": "red", "r": [0, 0, 1],
           "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1,
             "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [4, 2, 0]},
                    {"m": "ADBE Position", "g": 0, "t": 1, "v": [10, 5, 0]},
                    {"m": "ADBE Scale", "g": 0, "t": 2, "v": [150, 100, 100]},
                    {"m": "ADBE Rotate Z", "g": 0, "t": 5, "v": 90},
                    {"m": "ADBE Opacity", "g": 0, "t": 5, "v": 50}]}]}}]}]})");
    const std::vector<Rgba8> first = draw(ze1, 20, 10);
    const std::vector<Rgba8> second = draw(ze2, 20, 10);
    ASSERT_EQ(first.size(), 200u);
    ASSERT_EQ(second.size(), 200u);
    EXPECT_TRUE(PixelsNear(first, second, 1));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const Rgba8 expected = x >= 8 && x < 12 ? Rgba8{128, 0, 128, 255} : kBlue;
            EXPECT_TRUE(PixelNear(at(first, 20, x, y), expected, 1)) << x << "," << y;
        }
    }
}
