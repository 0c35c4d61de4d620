// A hand-made Bodymovin file with a text layer, built by the render context and drawn on the GPU.
// The font comes from the fonts list: the document names "DejaVuSansMono", whose row points at
// the copy of DejaVu Sans Mono in the template's fonts/ folder. At 40 pixels every letter
// advances 24 pixels and capitals rise 29 above the baseline; the layer's origin (the first
// baseline's left end) sits at (10, 50) of a 120 x 60 black composition at 25 fps.
// The text is "AB" until frame 25 and "ABCD" from then on, white; one animator sets the opacity
// of the first half of the characters (percent range 0..50) to 0, so "AB" shows only B and
// "ABCD" only C and D.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Text/FontDiscovery.h"
#include "Render/Text/FontRegistry.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
namespace fs = std::filesystem;

namespace {

const char kFile[] = R"({"v": "5.7.4", "fr": 25, "ip": 0, "op": 50, "w": 120, "h": 60,
  "assets": [],
  "fonts": {"list": [{"fName": "DejaVuSansMono", "fFamily": "DejaVu Sans Mono",
                      "fStyle": "Book", "fPath": "fonts/mono.ttf", "ascent": 75}]},
  "layers": [
    {"ind": 1, "ty": 5, "ip": 0, "op": 50, "st": 0,
     "ks": {"a": {"k": [0, 0, 0]}, "p": {"k": [10, 50, 0]}},
     "t": {"d": {"k": [
        {"t": 0, "s": {"t": "AB", "s": 40, "f": "DejaVuSansMono", "fc": [1, 1, 1], "j": 0}},
        {"t": 25, "s": {"t": "ABCD", "s": 40, "f": "DejaVuSansMono", "fc": [1, 1, 1], "j": 0}}]},
      "p": {}, "m": {"g": 1, "a": {"k": [0, 0]}},
      "a": [{"nm": "fade", "s": {"t": 0, "r": 1, "b": 1, "sh": 1, "s": {"k": 0}, "e": {"k": 50},
                                 "o": {"k": 0}, "a": {"k": 100}},
             "a": {"o": {"a": 0, "k": 0}}}]}}
  ]})";

// The smallest box of pixels with any red inside [x0, x1) x [0, 60), rows from the top.
struct Box {
    bool found = false;
    int top = 60;
    int bottom = 0;
};
Box inkIn(const std::vector<Rgba8>& pixels, int x0, int x1) {
    Box box;
    for (int y = 0; y < 60; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (pixels[static_cast<size_t>(59 - y) * 120 + x][0] == 0) continue;
            box.found = true;
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

class BodymovinTextRender : public GLTest {};

TEST_F(BodymovinTextRender, DocumentsFontAndAnimatorDrawAsDescribed) {
    FontDiscovery* discovery = FontDiscovery::Installed();
    const std::string mono = discovery ? discovery->findFontFile("DejaVu Sans Mono") : "";
    if (mono.empty()) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    TemplateFolder folder;
    folder.write("data.json", kFile);
    fs::create_directories(folder.path("fonts"));
    fs::copy_file(mono, folder.path("fonts/mono.ttf"));

    OpenedTemplate opened = TemplateOpener::Open(folder.folder() + "/", ReaderOptions());
    ASSERT_TRUE(opened.reader);
    Config config(folder.folder() + "/", opened.type, std::move(opened.reader));
    RenderContext context(&config, mGL->context(), false, 0, -1);
    ASSERT_TRUE(context.valid());
    const struct {
        double seconds;
        bool inked[4];
    } frames[] = {{0.0, {false, true, false, false}},
                  {0.96, {false, true, false, false}},
                  {1.0, {false, false, true, true}},
                  {1.5, {false, false, true, true}}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.seconds);
        context.draw(nullptr, TimeUnit(frame.seconds, 25.0));
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        ASSERT_TRUE(output);
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        ASSERT_EQ(pixels.size(), 7200u);
        for (int cell = 0; cell < 4; ++cell) {
            const Box box = inkIn(pixels, 10 + 24 * cell, 10 + 24 * (cell + 1));
            EXPECT_EQ(box.found, frame.inked[cell]) << "cell " << cell;
            if (!box.found) continue;
            // Capitals stand on the baseline at 50 and rise 29 pixels.
            EXPECT_NEAR(box.top, 50 - 29, 1) << "cell " << cell;
            EXPECT_NEAR(box.bottom, 50, 1) << "cell " << cell;
        }
        // Left of the layer's origin and right of the fourth cell nothing is drawn.
        EXPECT_FALSE(inkIn(pixels, 0, 10).found);
        EXPECT_FALSE(inkIn(pixels, 10 + 24 * 4, 120).found);
        // The fully opaque middle of a letter is white.
        const int cell = frame.inked[1] ? 1 : 2;
        bool white = false;
        for (int y = 22; y < 50 && !white; ++y) {
            for (int x = 10 + 24 * cell; x < 10 + 24 * (cell + 1) && !white; ++x) {
                white = PixelNear(pixels[static_cast<size_t>(59 - y) * 120 + x],
                                  {255, 255, 255, 255}, 0);
            }
        }
        EXPECT_TRUE(white);
    }
}

}  // namespace
