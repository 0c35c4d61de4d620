// The text canvas painted for real: Latin, CJK and emoji strings land where the text engine's
// layout puts their glyphs, fill and stroke passes follow their settings, a style file's stroke
// and shadow paint where it says, the font shrinks to fit, and the text description is read
// with "editSize" winning over "size" and "area".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/PngPicture.h"
#include "tolvane/TLTextCanvas.h"

using TolvaneTest::CodecScratch;

namespace {

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The box of the pixels with some alpha in premultiplied RGBA.
Box inkOf(const std::vector<uint8_t>& rgba, int width, int height) {
    Box box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] == 0) continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x + 1);
            box.y1 = std::max(box.y1, y + 1);
        }
    }
    return box;
}

void setUp(TLTextCanvas& canvas, const std::string& text, int width, int height, int size) {
    canvas.setCanvasSize(TLPoint{double(width), double(height)});
    canvas.setArea(TLRect{20, 30, double(width - 40), double(height - 40)});
    canvas.setFontSize(size);
    canvas.setContent(text);
}

std::vector<int> pixel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(TLTextCanvas, InkLiesWhereTheTextEngineLaysTheGlyphsOut) {
    struct Case {
        std::string text;
        bool bitmap;  // colour glyphs may leave a margin of their box unpainted
    };
    for (const Case& c :
         {Case{"Hello", false}, Case{"世界", false}, Case{"😀", true}, Case{"Ag 世 😀", true}}) {
        TLTextCanvas canvas;
        setUp(canvas, c.text, 400, 140, 48);
        canvas.setFillColor(TLColor{{1, 1, 1, 1}});
        const std::optional<TLRect> layout = canvas.inside().inkBox();
        ASSERT_TRUE(layout) << c.text;
        const std::vector<uint8_t> rgba = canvas.inside().getCanvasData();
        ASSERT_EQ(rgba.size(), 400u * 140u * 4u);
        const Box ink = inkOf(rgba, 400, 140);
        ASSERT_FALSE(ink.empty()) << c.text;
        // Every painted pixel lies in the laid-out box (a pixel of anti-aliasing allowed).
        EXPECT_GE(ink.x0, layout->x - 1) << c.text;
        EXPECT_GE(ink.y0, layout->y - 1) << c.text;
        EXPECT_LE(ink.x1, layout->x + layout->width + 1) << c.text;
        EXPECT_LE(ink.y1, layout->y + layout->height + 1) << c.text;
        if (!c.bitmap) {
            // Outline glyphs fill their boxes to the pixel.
            EXPECT_NEAR(ink.x0, layout->x, 1) << c.text;
            EXPECT_NEAR(ink.y0, layout->y, 1) << c.text;
            EXPECT_NEAR(ink.x1, layout->x + layout->width, 1) << c.text;
            EXPECT_NEAR(ink.y1, layout->y + layout->height, 1) << c.text;
        } else {
            EXPECT_GE(ink.x1 - ink.x0, 0.75 * layout->width) << c.text;
            EXPECT_GE(ink.y1 - ink.y0, 0.6 * layout->height) << c.text;
        }
        // The frame starts at (20, 30): the text begins near its top-left corner.
        EXPECT_GE(layout->x, 20.0) << c.text;
        EXPECT_LT(layout->x, 30.0) << c.text;
        // Taller fallback glyphs move the text down rather than reach above the frame.
        EXPECT_GE(layout->y, 30.0) << c.text;
        EXPECT_LT(layout->y, 45.0) << c.text;
    }
}

TEST(TLTextCanvas, PassesFollowTheColoursSet) {
    CodecScratch files;
    // Without a fill and a stroke nothing is painted; a stroke colour with width 0 draws no
    // outline.
    TLTextCanvas blank;
    setUp(blank, "Hello", 200, 100, 40);
    EXPECT_TRUE(inkOf(blank.inside().getCanvasData(), 200, 100).empty());
    blank.setStrokeColor(TLColor{{1, 0, 0, 1}});
    EXPECT_TRUE(inkOf(blank.inside().getCanvasData(), 200, 100).empty());
    // A positive width draws the outline alone, reaching past the fill's box.
    blank.setStrokeWidth(10);
    const Box outline = inkOf(blank.inside().getCanvasData(), 200, 100);
    const std::optional<TLRect> layout = blank.inside().inkBox();
    ASSERT_TRUE(layout);
    ASSERT_FALSE(outline.empty());
    EXPECT_LE(outline.x0, layout->x - 1);
    EXPECT_GE(outline.x1, layout->x + layout->width + 1);

    // The PNG holds the picture with straight alpha.
    TLTextCanvas red;
    setUp(red, "I", 100, 100, 60);
    red.setFillColor(TLColor{{1, 0, 0, 0.5f}});
    ASSERT_TRUE(red.saveToPath(files.path("red.png")));
    TolvaneTest::PngPicture picture;
    ASSERT_TRUE(TolvaneTest::readPngPicture(files.path("red.png"), picture));
    const std::optional<TLRect> bar = red.inside().inkBox();
    ASSERT_TRUE(bar);
    const uint8_t* middle = picture.at(int(bar->x + bar->width / 2), int(bar->y + bar->height / 2));
    EXPECT_EQ(middle[2], 255);  // red, straight
    EXPECT_NEAR(middle[3], 128, 1);
    EXPECT_FALSE(red.saveToPath(""));
}

// "I" of a sans font is one bar. The style paints, bottom to top: a black copy 20 % of the size
// (20 px) to the right, a red outline 10 % wide (5 px each side), a white fill.
TEST(TLTextCanvas, AStyleFilePaintsItsStrokeAndShadow) {
    CodecScratch files;
    files.write("ze.json", R"({"style_s": [
        {"bt": 1, "pt": 0, "attr": {"c": ["#FFFFFFFF"]}},
        {"bt": 0, "pt": 0, "attr": {"c": ["#FFFF0000"], "w": 10}},
        {"bt": 1, "pt": 0, "of": 20, "ag": 0, "attr": {"c": ["#FF000000"]}}]})");
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::ifstream(font).good()) GTEST_SKIP() << "no " << font;
    TLTextCanvas canvas;
    setUp(canvas, "I", 140, 160, 100);
    canvas.setFont(font);
    canvas.setFillColor(TLColor{{0, 0, 1, 1}});  // not used with a style
    const std::optional<TLRect> bar = canvas.inside().inkBox();
    ASSERT_TRUE(bar);
    const int x0 = int(std::ceil(bar->x));
    const int x1 = int(std::floor(bar->x + bar->width));
    const int cy = int(bar->y + bar->height / 2);
    ASSERT_GE(x1 - x0, 6) << "a bar a few pixels wide";
    const std::vector<int> white{255, 255, 255, 255}, red{255, 0, 0, 255}, black{0, 0, 0, 255},
        none{0, 0, 0, 0};
    const std::vector<uint8_t> plain = canvas.inside().getCanvasData();
    EXPECT_EQ(pixel(plain, 140, (x0 + x1) / 2, cy), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(plain, 140, x0 - 3, cy), none);

    EXPECT_FALSE(canvas.setStyleFile(files.path("missing.json")));
    ASSERT_TRUE(canvas.setStyleFile(files.folder()));
    const std::vector<uint8_t> styled = canvas.inside().getCanvasData();
    EXPECT_EQ(pixel(styled, 140, (x0 + x1) / 2, cy), white) << "fill on top";
    EXPECT_EQ(pixel(styled, 140, x0 - 3, cy), red) << "outline left of the bar";
    EXPECT_EQ(pixel(styled, 140, x1 + 2, cy), red) << "outline right of the bar";
    EXPECT_EQ(pixel(styled, 140, x1 + 17, cy), black) << "shadow 20 px to the right";
    EXPECT_EQ(pixel(styled, 140, x1 + 24, cy), none) << "past the shadow";
}

TEST(TLTextCanvas, AdjustSizeShrinksUntilTheTextFits) {
    TLTextCanvas fits;
    setUp(fits, "Hi", 300, 140, 30);
    fits.adjustSize();
    EXPECT_EQ(fits.inside().fontSize(), 30) << "already fits";

    TLTextCanvas shrinks;
    setUp(shrinks, "Hello world, hello world", 200, 60, 60);  // frame 160 x 20
    shrinks.adjustSize();
    const int size = shrinks.inside().fontSize();
    EXPECT_LT(size, 60);
    EXPECT_GT(size, 4);
    const std::optional<TLRect> ink = shrinks.inside().inkBox();
    ASSERT_TRUE(ink);
    EXPECT_LE(ink->y + ink->height, 30 + 20) << "the text now ends inside the frame";

    TLTextCanvas never;
    setUp(never, "Hello", 100, 41, 20);  // a frame 1 pixel high
    never.adjustSize();
    EXPECT_EQ(never.inside().fontSize(), 4);
}

// DejaVu Sans: the first baseline lies at the face's ascent below the frame's top (1556 / 2048
// of the size, rounded: 30 at 40 and 39, 29 at 38) and lines follow 1.2 x the size apart, whole
// pixels (48, 46, 45); capitals stand on the baseline. Four lines of "HI" end 30 + 3 x 48 = 174
// below the frame's top at 40, 30 + 3 x 46 = 168 at 39 and 29 + 3 x 45 = 164 at 38: a frame of
// 167 (which must reach a pixel past the ink) takes two steps down to 38.
TEST(TLTextCanvas, AdjustSizeFitsEveryLine) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::ifstream(font).good()) GTEST_SKIP() << "no " << font;
    TLTextCanvas canvas;
    canvas.setCanvasSize(TLPoint{200, 200});
    canvas.setArea(TLRect{0, 0, 200, 167});
    canvas.setFont(font);
    canvas.setFontSize(40);
    canvas.setContent("HI\nHI\nHI\nHI");
    canvas.setFillColor(TLColor{{1, 1, 1, 1}});
    canvas.adjustSize();
    EXPECT_EQ(canvas.inside().fontSize(), 38);
    const Box ink = inkOf(canvas.inside().getCanvasData(), 200, 200);
    EXPECT_NEAR(ink.y1, 164, 1);

    // A 60 pixel font in a band 34 pixels high: not even one line of it fits until 44 (whose
    // ascent, 33, leaves the capitals' feet on row 33).
    TLTextCanvas band;
    band.setCanvasSize(TLPoint{400, 34});
    band.setArea(TLRect{0, 0, 400, 34});
    band.setFont(font);
    band.setFontSize(60);
    band.setContent("HI");
    band.adjustSize();
    EXPECT_EQ(band.inside().fontSize(), 44);
}

// A description of "type" 2 is drawn by the CPU text renderer into its 60 x 60 box: "I" of
// DejaVu Sans at 40 pixels with its pen at the box's left edge on the baseline 0.7 x 40 = 28
// below the top, its ink from 3.93 to 7.87 right of the pen (201 and 403 of 2048 units). Column
// 3 is 7.4 % covered, column 7 87.1 %; the picture keeps the red straight at every coverage.
TEST(TLTextCanvas, DrawImageDrawsATextDescription) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::ifstream(font).good()) GTEST_SKIP() << "no " << font;
    TLPoint offset{-1, -1};
    const std::optional<TLImage> image = TLTextCanvas::drawImage(
        R"({"type": 2, "default": "I", "size": 40, "editSize": [60, 60], "fill": "#FFFF0000"})",
        font, offset);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 60);
    ASSERT_EQ(image->height, 60);
    ASSERT_EQ(image->rgba.size(), 60u * 60u * 4u);
    EXPECT_EQ(offset.x, 0.0);
    EXPECT_EQ(offset.y, 0.0);
    const std::vector<int> none{0, 0, 0, 0}, red{255, 0, 0, 255};
    EXPECT_EQ(pixel(image->rgba, 60, 2, 14), none);
    EXPECT_EQ(pixel(image->rgba, 60, 5, 14), red);
    EXPECT_EQ(pixel(image->rgba, 60, 8, 14), none);
    EXPECT_EQ(pixel(image->rgba, 60, 5, 40), none) << "below the baseline";
    for (const auto& edge : {std::pair<int, int>{3, 19}, std::pair<int, int>{7, 222}}) {
        const std::vector<int> p = pixel(image->rgba, 60, edge.first, 14);
        EXPECT_EQ(p[0], 255) << edge.first;
        EXPECT_NEAR(p[3], edge.second, 4) << edge.first;
    }

    // Nothing drawn: no picture and the offset untouched.
    TLPoint untouched{-1, -1};
    for (const std::string& json : {std::string("not json"), std::string(R"({"type": 2})")}) {
        EXPECT_FALSE(TLTextCanvas::drawImage(json, font, untouched)) << json;
        EXPECT_EQ(untouched.x, -1.0) << json;
    }
}

TEST(TLTextCanvas, DescriptionsAndSettersReadBack) {
    for (const std::string& json :
         {std::string(R"({"size": [800, 600], "ui": {"editSize": [400, 100], "default": "x"}})"),
          std::string(R"({"ui": {"editSize": [400, 100]}, "size": [800, 600]})"),
          std::string(R"({"ui": {"area": [10, 10, 380, 80], "editSize": [400, 100],
                                 "area": [1, 2, 3, 4]}})")}) {
        TLTextCanvasInside inside(json);
        EXPECT_EQ(inside.canvasSize().x, 400.0) << json;
        EXPECT_EQ(inside.canvasSize().y, 100.0) << json;
        EXPECT_EQ(inside.textArea().width, 400.0) << json;
        EXPECT_EQ(inside.textArea().x, 0.0) << json;
    }
    TLTextCanvasInside described(
        R"({"ui": {"default": "Hi", "size": "12", "font": 3, "area": [1, 2, 3]}})");
    EXPECT_EQ(described.content(), "Hi");
    EXPECT_EQ(described.fontSize(), 0) << "a size of the wrong type is ignored";
    EXPECT_EQ(TLTextCanvasInside(R"({"ui": {"line_height": 30.5}})").lineHeight(), 30);
    EXPECT_EQ(TLTextCanvasInside(R"({"ui": {"line_height": "30"}})").lineHeight(), 0);
    TLTextCanvasInside broken("not json");
    EXPECT_TRUE(broken.content().empty());

    TLTextCanvas canvas(R"({"ui": {"default": "from json", "size": 30}})");
    EXPECT_EQ(canvas.content(), "") << "properties are not filled from the description";
    canvas.setFont("DejaVu Sans");
    canvas.setAlignment(2);
    canvas.setLineBreak(4);
    canvas.setStrokeWidth(3);
    canvas.setLineHeight(44);
    canvas.setFillColor(TLColor{{0.5f, 1}});
    EXPECT_EQ(canvas.font(), "DejaVu Sans");
    EXPECT_EQ(canvas.alignment(), 2u);
    EXPECT_EQ(canvas.lineBreak(), 4u);
    EXPECT_EQ(canvas.strokeWidth(), 3);
    EXPECT_EQ(canvas.lineHeight(), 44);
    EXPECT_EQ(canvas.inside().lineHeight(), 44);
    EXPECT_EQ(canvas.fillColor().components, (std::vector<float>{0.5f, 1}));
    EXPECT_EQ(canvas.inside().content(), "from json");
}
