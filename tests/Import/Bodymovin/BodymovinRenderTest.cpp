// Hand-made Bodymovin files built by the render context and drawn on the GPU, with pixels
// worked out by hand over the black background of a 60 x 60 composition at 10 fps:
//   A  a 10 x 10 red square whose layer moves from (10, 10) at frame 0 to (50, 10) at frame 10,
//      eased with "o" (0.5, 0) and "i" (0.5, 1): at 0.5 s it is centred on x 30 (the curve is
//      symmetric), at 0.25 s on x 10 + 40 * 0.104 = 14.2 (the eased curve's value there), where
//      a linear move would be at 20.
//   B  a circle of diameter 16 about (15, 40): a blue stroke 4 wide (radius 6..10) listed before
//      a green fill, so the stroke is on top.
//   C  a 20 x 10 rectangle about (45, 40) with a linear gradient from black at x 35 to white at
//      x 55: the pixel whose centre is x + 0.5 has grey (x + 0.5 - 35) / 20.
//   D  a precomposition holding a 10 x 10 white solid, shown about (50, 25), with a mask that
//      keeps its left half: white on x 45..50, black on 50..55.
//   E  a yellow full-frame solid under an alpha track matte (a 10 x 10 square about (15, 25)):
//      yellow only on 10..20 x 20..30.
//   F  a hidden full-frame white solid at the bottom: not drawn.
// A second file shows a 40 x 40 precomposition of a white solid at half its size about (30, 30)
// (on 20..40 x 20..40), under a mask on the layer keeping the left half of the precomposition:
// white on x 20..30, black on 30..40. The precomposition is drawn at half its size and masked
// there.
// Smaller files each show one case of public files: a track matte whose user paints wholly
// outside the frame, one precomposition shown by two layers at different scales, and a layer
// auto-oriented along its position path ("ao").
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const char kFile[] = R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 20, "w": 60, "h": 60,
  "assets": [{"id": "pre", "w": 10, "h": 10, "layers": [
      {"ind": 1, "ty": 1, "sc": "#ffffff", "sw": 10, "sh": 10, "ip": 0, "op": 20,
       "ks": {"a": {"k": [5, 5, 0]}, "p": {"k": [5, 5, 0]}}}]}],
  "layers": [
    {"ind": 1, "ty": 4, "ip": 0, "op": 20, "ks": {
        "p": {"a": 1, "k": [{"t": 0, "s": [10, 10, 0], "o": {"x": 0.5, "y": 0}, "i": {"x": 0.5, "y": 1}},
                            {"t": 10, "s": [50, 10, 0]}]}},
     "shapes": [{"ty": "gr", "it": [
        {"ty": "rc", "s": {"k": [10, 10]}, "p": {"k": [0, 0]}, "r": {"k": 0}},
        {"ty": "fl", "c": {"k": [1, 0, 0, 1]}, "o": {"k": 100}},
        {"ty": "tr", "p": {"k": [0, 0]}, "a": {"k": [0, 0]}, "s": {"k": [100, 100]}, "r": {"k": 0}, "o": {"k": 100}}]}]},
    {"ind": 2, "ty": 4, "ip": 0, "op": 20, "shapes": [
        {"ty": "el", "s": {"k": [16, 16]}, "p": {"k": [15, 40]}},
        {"ty": "st", "c": {"k": [0, 0, 1]}, "o": {"k": 100}, "w": {"k": 4}},
        {"ty": "fl", "c": {"k": [0, 1, 0]}, "o": {"k": 100}}]},
    {"ind": 3, "ty": 4, "ip": 0, "op": 20, "shapes": [
        {"ty": "rc", "s": {"k": [20, 10]}, "p": {"k": [45, 40]}, "r": {"k": 0}},
        {"ty": "gf", "o": {"k": 100}, "t": 1, "s": {"k": [35, 40]}, "e": {"k": [55, 40]},
         "g": {"p": 2, "k": {"k": [0, 0, 0, 0, 1, 1, 1, 1]}}}]},
    {"ind": 4, "ty": 0, "refId": "pre", "w": 10, "h": 10, "ip": 0, "op": 20,
     "ks": {"a": {"k": [5, 5, 0]}, "p": {"k": [50, 25, 0]}},
     "masksProperties": [{"mode": "a", "inv": false, "o": {"k": 100}, "pt": {"k": {"c": true,
        "v": [[0, 0], [5, 0], [5, 10], [0, 10]], "i": [[0, 0], [0, 0], [0, 0], [0, 0]],
        "o": [[0, 0], [0, 0], [0, 0], [0, 0]]}}}]},
    {"ind": 5, "ty": 4, "td": 1, "ip": 0, "op": 20, "shapes": [
        {"ty": "rc", "s": {"k": [10, 10]}, "p": {"k": [15, 25]}, "r": {"k": 0}},
        {"ty": "fl", "c": {"k": [1, 1, 1]}, "o": {"k": 100}}]},
    {"ind": 6, "ty": 1, "tt": 1, "sc": "#ffff00", "sw": 60, "sh": 60, "ip": 0, "op": 20,
     "ks": {"a": {"k": [30, 30, 0]}, "p": {"k": [30, 30, 0]}}},
    {"ind": 7, "ty": 1, "hd": true, "sc": "#ffffff", "sw": 60, "sh": 60, "ip": 0, "op": 20,
     "ks": {"a": {"k": [30, 30, 0]}, "p": {"k": [30, 30, 0]}}}
  ]})";

class BodymovinRender : public GLTest {
protected:
    // The frame at seconds of file, rows from the top.
    std::vector<Rgba8> frameAt(double seconds, const char* file = kFile) {
        mFolder.write("data.json", file);
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder() + "/", ReaderOptions());
        EXPECT_TRUE(opened.reader);
        if (!opened.reader) return {};
        Config config(mFolder.folder() + "/", opened.type, std::move(opened.reader));
        RenderContext context(&config, mGL->context(), false, 0, -1);
        EXPECT_TRUE(context.valid());
        context.draw(nullptr, TimeUnit(seconds, 10.0));
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        EXPECT_TRUE(output);
        if (!output) return {};
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        std::vector<Rgba8> rows(pixels.size());
        for (size_t y = 0; y < 60 && pixels.size() == 3600; ++y) {
            for (size_t x = 0; x < 60; ++x) rows[y * 60 + x] = pixels[(59 - y) * 60 + x];
        }
        return rows;
    }

    TemplateFolder mFolder;
};

Rgba8 at(const std::vector<Rgba8>& rows, int x, int y) {
    return rows[static_cast<size_t>(y) * 60 + static_cast<size_t>(x)];
}

const Rgba8 kBlack = {0, 0, 0, 255};
const Rgba8 kRed = {255, 0, 0, 255};

TEST_F(BodymovinRender, KeyframedPositionFollowsTheFormatsEasing) {
    struct Case {
        double seconds;
        int redX;    // a pixel inside the square
        int blackX;  // a pixel outside it
    } cases[] = {
        {0.0, 10, 17},
        {0.25, 12, 22},  // eased: 9.2..19.2; a linear move would cover 15..25
        {0.5, 30, 22},
        {1.0, 50, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::vector<Rgba8> rows = frameAt(c.seconds);
        ASSERT_EQ(rows.size(), 3600u);
        EXPECT_TRUE(PixelNear(at(rows, c.redX, 10), kRed, 1));
        EXPECT_TRUE(PixelNear(at(rows, c.blackX, 10), kBlack, 1));
    }
}

TEST_F(BodymovinRender, ShapesPrecompositionMaskAndMatte) {
    const std::vector<Rgba8> rows = frameAt(0.0);
    ASSERT_EQ(rows.size(), 3600u);
    // B: green inside, the blue stroke on top of the fill's edge, black outside.
    EXPECT_TRUE(PixelNear(at(rows, 15, 40), {0, 255, 0, 255}, 1));
    EXPECT_TRUE(PixelNear(at(rows, 21, 40), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(PixelNear(at(rows, 7, 40), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(PixelNear(at(rows, 15, 53), kBlack, 1));
    // C: the gradient's ends and middle.
    EXPECT_TRUE(PixelNear(at(rows, 35, 40), {6, 6, 6, 255}, 4));
    EXPECT_TRUE(PixelNear(at(rows, 45, 40), {134, 134, 134, 255}, 4));
    EXPECT_TRUE(PixelNear(at(rows, 54, 40), {249, 249, 249, 255}, 4));
    EXPECT_TRUE(PixelNear(at(rows, 45, 47), kBlack, 1));
    // D: the masked precomposition.
    EXPECT_TRUE(PixelNear(at(rows, 47, 25), {255, 255, 255, 255}, 1));
    EXPECT_TRUE(PixelNear(at(rows, 52, 25), kBlack, 1));
    // E: the matte shows the yellow solid only inside its square.
    EXPECT_TRUE(PixelNear(at(rows, 15, 25), {255, 255, 0, 255}, 1));
    EXPECT_TRUE(PixelNear(at(rows, 25, 25), kBlack, 1));
    EXPECT_TRUE(PixelNear(at(rows, 5, 25), kBlack, 1));
    // F: the hidden white solid is not drawn anywhere.
    EXPECT_TRUE(PixelNear(at(rows, 30, 55), kBlack, 1));
}

const char kReducedFile[] = R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 20, "w": 60, "h": 60,
  "assets": [{"id": "pre", "w": 40, "h": 40, "layers": [
      {"ind": 1, "ty": 1, "sc": "#ffffff", "sw": 40, "sh": 40, "ip": 0, "op": 20,
       "ks": {"a": {"k": [20, 20, 0]}, "p": {"k": [20, 20, 0]}}}]}],
  "layers": [
    {"ind": 1, "ty": 0, "refId": "pre", "w": 40, "h": 40, "ip": 0, "op": 20,
     "ks": {"a": {"k": [20, 20, 0]}, "p": {"k": [30, 30, 0]}, "s": {"k": [50, 50, 100]}},
     "masksProperties": [{"mode": "a", "inv": false, "o": {"k": 100}, "pt": {"k": {"c": true,
        "v": [[0, 0], [20, 0], [20, 40], [0, 40]], "i": [[0, 0], [0, 0], [0, 0], [0, 0]],
        "o": [[0, 0], [0, 0], [0, 0], [0, 0]]}}}]}
  ]})";

TEST_F(BodymovinRender, MaskedPrecompositionShownSmallerKeepsItsMaskInPlace) {
    const std::vector<Rgba8> rows = frameAt(0.0, kReducedFile);
    ASSERT_EQ(rows.size(), 3600u);
    const Rgba8 white = {255, 255, 255, 255};
    struct Case {
        int x, y;
        Rgba8 expected;
    } cases[] = {
        {21, 21, white},  {28, 30, white},  {25, 38, white},   // the kept half
        {31, 30, kBlack}, {38, 21, kBlack}, {35, 38, kBlack},  // the masked half
        {25, 18, kBlack}, {25, 41, kBlack}, {18, 30, kBlack},  // beside the picture
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(PixelNear(at(rows, c.x, c.y), c.expected, 1)) << c.x << ", " << c.y;
    }
}

// A 20 x 20 grey square centred in the frame is the alpha matte of a 40 x 6 yellow bar about
// (barX, 30), over a pink background of the whole frame, painted (a shape layer) or a solid.
// The bar is one paint (drawn straight into the composition's picture) or, outlined by a yellow
// stroke, two (drawn into a picture of its own).
std::string matteFile(int barX, bool solidBackground, bool stroked) {
    const std::string background =
        solidBackground
            ? R"({"ind": 3, "ty": 1, "sc": "#ff99cc", "sw": 60, "sh": 60, "ip": 0, "op": 20,
                 "ks": {"a": {"k": [30, 30, 0]}, "p": {"k": [30, 30, 0]}}})"
            : R"({"ind": 3, "ty": 4, "ip": 0, "op": 20, "shapes": [
                 {"ty": "rc", "s": {"k": [60, 60]}, "p": {"k": [30, 30]}, "r": {"k": 0}},
                 {"ty": "fl", "c": {"k": [1, 0.6, 0.8]}, "o": {"k": 100}}]})";
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 20, "w": 60, "h": 60, "assets": [],
      "layers": [
        {"ind": 1, "ty": 4, "td": 1, "ip": 0, "op": 20, "shapes": [
            {"ty": "rc", "s": {"k": [20, 20]}, "p": {"k": [30, 30]}, "r": {"k": 0}},
            {"ty": "fl", "c": {"k": [0.8, 0.8, 0.8]}, "o": {"k": 100}}]},
        {"ind": 2, "ty": 4, "tt": 1, "ip": 0, "op": 20, "shapes": [
            {"ty": "rc", "s": {"k": [40, 6]}, "p": {"k": [)" +
           std::to_string(barX) + R"(, 30]}, "r": {"k": 0}},
            {"ty": "fl", "c": {"k": [1, 1, 0]}, "o": {"k": 100}})" +
           (stroked ? R"(, {"ty": "st", "c": {"k": [1, 1, 0]}, "o": {"k": 100}, "w": {"k": 1}})"
                    : "") +
           "]}, " + background + "]}";
}

TEST_F(BodymovinRender, MattedLayerPaintingOffFrameLeavesTheBackground) {
    const Rgba8 pink = {255, 153, 204, 255};
    const Rgba8 yellow = {255, 255, 0, 255};
    for (const auto& [solidBackground, stroked] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        // Off the frame (x 70..110) nothing of the bar is drawn; the matte never is.
        SCOPED_TRACE(std::to_string(solidBackground) + " " + std::to_string(stroked));
        const std::vector<Rgba8> off =
            frameAt(0.0, matteFile(90, solidBackground, stroked).c_str());
        ASSERT_EQ(off.size(), 3600u);
        for (const auto& [x, y] : {std::pair{30, 30}, {22, 22}, {38, 38}, {5, 5}, {55, 30}}) {
            EXPECT_TRUE(PixelNear(at(off, x, y), pink, 1)) << x << ", " << y;
        }
        // On the frame (x 10..50, y 27..33) the bar shows within the matte's square only.
        const std::vector<Rgba8> on = frameAt(0.0, matteFile(30, solidBackground, stroked).c_str());
        ASSERT_EQ(on.size(), 3600u);
        EXPECT_TRUE(PixelNear(at(on, 30, 30), yellow, 1));
        EXPECT_TRUE(PixelNear(at(on, 22, 31), yellow, 1));
        EXPECT_TRUE(PixelNear(at(on, 15, 30), pink, 1));  // the bar beyond the matte
        EXPECT_TRUE(PixelNear(at(on, 30, 24), pink, 1));  // the matte beyond the bar
        EXPECT_TRUE(PixelNear(at(on, 5, 5), pink, 1));
    }
}

// A 20 x 20 precomposition, red on its left half and blue on its right, shown by two layers:
// about (15, 15) at scale first % and about (40, 40) at scale second %.
std::string sharedPrecompFile(int first, int second) {
    auto layer = [](int ind, int at, int scale) {
        return R"({"ind": )" + std::to_string(ind) +
               R"(, "ty": 0, "refId": "pre", "w": 20, "h": 20, "ip": 0, "op": 20,
                  "ks": {"a": {"k": [10, 10, 0]}, "p": {"k": [)" +
               std::to_string(at) + ", " + std::to_string(at) + R"(, 0]}, "s": {"k": [)" +
               std::to_string(scale) + ", " + std::to_string(scale) + ", 100]}}}";
    };
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 20, "w": 60, "h": 60,
      "assets": [{"id": "pre", "w": 20, "h": 20, "layers": [
          {"ind": 1, "ty": 1, "sc": "#ff0000", "sw": 10, "sh": 20, "ip": 0, "op": 20,
           "ks": {"a": {"k": [0, 0, 0]}, "p": {"k": [0, 0, 0]}}},
          {"ind": 2, "ty": 1, "sc": "#0000ff", "sw": 10, "sh": 20, "ip": 0, "op": 20,
           "ks": {"a": {"k": [0, 0, 0]}, "p": {"k": [10, 0, 0]}}}]}],
      "layers": [)" +
           layer(1, 15, first) + ", " + layer(2, 40, second) + "]}";
}

TEST_F(BodymovinRender, PrecompositionSharedAtTwoScalesShowsInBoth) {
    const Rgba8 red = {255, 0, 0, 255};
    const Rgba8 blue = {0, 0, 255, 255};
    struct Case {
        int first, second;
    } cases[] = {{50, 100}, {100, 50}, {50, 50}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.second));
        const std::vector<Rgba8> rows = frameAt(0.0, sharedPrecompFile(c.first, c.second).c_str());
        ASSERT_EQ(rows.size(), 3600u);
        // Each layer covers its centre +- scale x 10 / 100, red left of the centre, blue right.
        for (const auto& [centre, scale] : {std::pair{15, c.first}, {40, c.second}}) {
            const int half = scale / 10;
            EXPECT_TRUE(PixelNear(at(rows, centre - half + 1, centre), red, 1)) << centre;
            EXPECT_TRUE(PixelNear(at(rows, centre - 2, centre - half + 1), red, 1)) << centre;
            EXPECT_TRUE(PixelNear(at(rows, centre + half - 2, centre), blue, 1)) << centre;
            EXPECT_TRUE(PixelNear(at(rows, centre + 1, centre + half - 2), blue, 1)) << centre;
            EXPECT_TRUE(PixelNear(at(rows, centre - half - 2, centre), kBlack, 1)) << centre;
            EXPECT_TRUE(PixelNear(at(rows, centre + half + 1, centre), kBlack, 1)) << centre;
        }
    }
}

// A white 20 x 4 bar whose layer moves straight down from (30, 10) at frame 0 to (30, 50) at
// frame 10, with or without "ao". At 0.5 s it is centred on (30, 30): auto-oriented it turns a
// quarter turn along its path (x 28..32, y 20..40), otherwise it lies across (x 20..40, y 28..32).
TEST_F(BodymovinRender, AutoOrientTurnsTheLayerAlongItsPath) {
    const Rgba8 white = {255, 255, 255, 255};
    for (int ao : {0, 1}) {
        SCOPED_TRACE(ao);
        const std::string file =
            R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 20, "w": 60, "h": 60, "assets": [],
              "layers": [{"ind": 1, "ty": 4, "ip": 0, "op": 20, "ao": )" +
            std::to_string(ao) + R"(, "ks": {"p": {"a": 1, "k": [
                {"t": 0, "s": [30, 10, 0], "o": {"x": 0, "y": 0}, "i": {"x": 1, "y": 1}},
                {"t": 10, "s": [30, 50, 0]}]}},
              "shapes": [{"ty": "rc", "s": {"k": [20, 4]}, "p": {"k": [0, 0]}, "r": {"k": 0}},
                         {"ty": "fl", "c": {"k": [1, 1, 1]}, "o": {"k": 100}}]}]})";
        const std::vector<Rgba8> rows = frameAt(0.5, file.c_str());
        ASSERT_EQ(rows.size(), 3600u);
        const Rgba8 along = ao == 1 ? white : kBlack;   // on the path, beyond the bar's width
        const Rgba8 across = ao == 1 ? kBlack : white;  // across the path, beyond its width
        struct Point {
            int x, y;
            Rgba8 expected;
        } points[] = {{30, 30, white},  {30, 22, along},  {29, 38, along},
                      {22, 30, across}, {38, 29, across}, {30, 45, kBlack}};
        for (const Point& p : points) {
            EXPECT_TRUE(PixelNear(at(rows, p.x, p.y), p.expected, 1)) << p.x << ", " << p.y;
        }
    }
}

}  // namespace
