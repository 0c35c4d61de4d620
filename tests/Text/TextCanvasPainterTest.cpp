// The text canvas's lines: broken at the frame's width and at "\n", one line height apart, each
// aligned in the frame by its advance width; pen positions and painted ink worked out by hand.
//
// DejaVu Sans at 40 pixels (2048 units to the em), advances in whole pixels toward zero as the
// shaper gives them: "H" advances 30 (1540 units: 30.08) and its ink runs from 3.93 to 26.15
// right of the pen (201 and 1339 units) and 29 above the baseline (1493 units, hinted); "I"
// advances 11 (604: 11.80) with ink from 3.93 to 7.87 (201 and 403 units); a space advances 12
// (651: 12.71). The first baseline lies 30 below the frame's top (the face's ascent as the layout
// measures it on "d": 1556 units, hinted), and lines follow 1.2 x 40 = 48 pixels apart unless a
// line height is given. CJK falls back to Noto Sans CJK, whose ideographs advance a full em.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Render/Text/TextCanvasPainter.h"
#include "TextTestFonts.h"

using namespace Tolvane::Core;

namespace {

struct Line {
    std::string text;  // its characters, trailing spaces left out
    float penX;        // the pen of its first character
    float baseline;
};

// The laid-out lines of the records, in order.
std::vector<Line> linesOf(const std::vector<TextBuilder::LayoutData3>& records) {
    std::vector<Line> lines;
    uint32_t current = UINT32_MAX;
    for (const auto& record : records) {
        const Character& c = record.character;
        if (lines.empty() || c.lineIndex != current) {
            current = c.lineIndex;
            lines.push_back(Line{"", c.penPosition.x, c.penPosition.y});
        }
        lines.back().text += c.text;
    }
    for (Line& line : lines) {
        while (!line.text.empty() && line.text.back() == ' ') line.text.pop_back();
    }
    return lines;
}

// Columns [x0, x1) of the pixels with some alpha in rows [y0, y1); x1 <= x0 when none.
std::pair<int, int> inkColumns(const std::vector<uint8_t>& rgba, int width, int y0, int y1) {
    int x0 = width, x1 = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < width; ++x) {
            if (rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x + 1);
        }
    }
    return {x0, x1};
}

constexpr int kCanvasWidth = 240;
constexpr int kCanvasHeight = 240;

TextCanvasSettings settingsFor(const std::string& font, const std::string& text, float width,
                               int alignment, int lineHeight = 0) {
    TextCanvasSettings s;
    s.width = kCanvasWidth;
    s.height = kCanvasHeight;
    s.area = RectT<float>(10, 20, width, 210);
    s.fontSize = 40;
    s.font = font;
    s.content = text;
    s.fill = ColorT<float>(1, 1, 1, 1);
    s.alignment = alignment;
    s.lineHeight = lineHeight;
    return s;
}

}  // namespace

TEST(TextCanvasPainter, LinesBreakAtTheWidthAndAtNewlinesOneLineHeightApart) {
    TolvaneTest::LoadSystemFonts();
    const std::string font = TolvaneTest::FontFileOf("DejaVu Sans");
    if (font.empty()) GTEST_SKIP() << "DejaVu Sans missing";
    struct Case {
        const char* name;
        std::string text;
        float width;
        int lineHeight;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"one line", "HI", 200, 0, {{"HI", 10, 50}}},
        {"a newline", "first\nsecond", 200, 0, {{"first", 10, 50}, {"second", 10, 98}}},
        {"a given line height", "first\nsecond", 200, 70, {{"first", 10, 50}, {"second", 10, 120}}},
        // 80 pixels hold "HI " (30 + 11 + 12 = 53) but not the 41 of the next word after it.
        {"a paragraph",
         "HI IH HH II",
         80,
         0,
         {{"HI", 10, 50}, {"IH", 10, 98}, {"HH", 10, 146}, {"II", 10, 194}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TextBuilder::LayoutData3> records;
        ASSERT_TRUE(TextCanvasPainter::Layout(settingsFor(font, c.text, c.width, 0, c.lineHeight),
                                              records));
        const std::vector<Line> lines = linesOf(records);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].text) << i;
            EXPECT_FLOAT_EQ(lines[i].penX, c.lines[i].penX) << i;
            EXPECT_FLOAT_EQ(lines[i].baseline, c.lines[i].baseline) << i;
        }
    }
}

TEST(TextCanvasPainter, IdeographsWrapBetweenCharacters) {
    TolvaneTest::LoadSystemFonts();
    const std::string font = TolvaneTest::FontFileOf("DejaVu Sans");
    if (font.empty() || TolvaneTest::FontFileOf("Noto Sans CJK SC").empty()) {
        GTEST_SKIP() << "DejaVu Sans or Noto Sans CJK missing";
    }
    // Two ideographs (80 pixels) fit a 100 pixel frame, three do not. The taller ideographs move
    // the whole text down, but the lines keep 48 pixels apart.
    std::vector<TextBuilder::LayoutData3> records;
    ASSERT_TRUE(TextCanvasPainter::Layout(settingsFor(font, "世界世界世界", 100, 0), records));
    const std::vector<Line> lines = linesOf(records);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, "世界") << i;
        EXPECT_FLOAT_EQ(lines[i].penX, 10) << i;
        EXPECT_GE(lines[i].baseline, 50 + 48.0f * i) << i;
        if (i > 0) {
            EXPECT_FLOAT_EQ(lines[i].baseline - lines[i - 1].baseline, 48) << i;
        }
    }
}

// "HH" is 60 pixels wide by its advances and "I" 11; the frame runs from x 10 to 210. Left: pens
// at 10. Centre: pens at 110 - 30 = 80 and 110 - 5.5 = 104.5. Right: pens at 210 - 60 = 150 and
// 210 - 11 = 199. Every pixel an outline touches has some alpha: the ink of "HH" covers the
// columns from floor(pen + 3.93) to ceil(pen + 30 + 26.15), that of "I" from floor(pen + 3.93)
// to ceil(pen + 7.87).
TEST(TextCanvasPainter, EachLineIsAlignedInTheFrame) {
    TolvaneTest::LoadSystemFonts();
    const std::string font = TolvaneTest::FontFileOf("DejaVu Sans");
    if (font.empty()) GTEST_SKIP() << "DejaVu Sans missing";
    const double inkLeft = 201 * 40 / 2048.0;
    const double hRight = 30 + 1339 * 40 / 2048.0;
    const double iRight = 403 * 40 / 2048.0;
    struct Case {
        const char* name;
        int alignment;  // the canvas's codes
        double pens[2];
    };
    for (const Case& c :
         {Case{"left", 0, {10, 10}}, Case{"centre", 2, {80, 104.5}}, Case{"right", 1, {150, 199}},
          Case{"justified lays out left", 3, {10, 10}}}) {
        SCOPED_TRACE(c.name);
        const TextCanvasSettings settings = settingsFor(font, "HH\nI", 200, c.alignment);
        const std::vector<uint8_t> rgba = TextCanvasPainter::Paint(settings);
        ASSERT_EQ(rgba.size(), size_t{kCanvasWidth} * kCanvasHeight * 4);
        // Line 1 stands on the baseline at 50, line 2 on 98; capitals rise 29 pixels.
        const std::pair<int, int> first = inkColumns(rgba, kCanvasWidth, 50 - 30, 51);
        const std::pair<int, int> second = inkColumns(rgba, kCanvasWidth, 98 - 30, 99);
        EXPECT_NEAR(first.first, std::floor(c.pens[0] + inkLeft), 1);
        EXPECT_NEAR(first.second, std::ceil(c.pens[0] + hRight), 1);
        EXPECT_NEAR(second.first, std::floor(c.pens[1] + inkLeft), 1);
        EXPECT_NEAR(second.second, std::ceil(c.pens[1] + iRight), 1);
        // Nothing between the lines.
        const std::pair<int, int> gap = inkColumns(rgba, kCanvasWidth, 52, 98 - 30);
        EXPECT_LE(gap.second, gap.first);
    }
}

TEST(TextCanvasPainter, TheMeasureOfATextThatDoesNotFitItsWidthIsUnfit) {
    TolvaneTest::LoadSystemFonts();
    const std::string font = TolvaneTest::FontFileOf("DejaVu Sans");
    if (font.empty()) GTEST_SKIP() << "DejaVu Sans missing";
    // Two lines on baselines 30 and 78 (the frame's top at 0): the ink of "II" ends on the
    // second. A frame 20 pixels wide holds each "I" (11) on a line of its own but no "H" (30):
    // the text never fits it, however much of it is laid out before the "H".
    EXPECT_FLOAT_EQ(TextCanvasPainter::MeasureHeight(settingsFor(font, "H\nII", 200, 0), 40, 200),
                    78);
    for (const char* text : {"H\nII", "II\nH"}) {
        EXPECT_EQ(TextCanvasPainter::MeasureHeight(settingsFor(font, text, 200, 0), 40, 20),
                  TextCanvasPainter::kUnfit)
            << text;
    }
}
