#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Render/Text/FaceCollection.h"
#include "Render/Text/Renderer.h"
#include "Render/Text/Text.h"
#include "Render/Text/TextBox.h"
#include "TextTestFonts.h"

using namespace Tolvane::Core;

namespace {

// A character built for the test: its kind decides its glyph and code point; its advance is
// exact.
struct BuiltChar {
    // 'a' letter, ' ' space, 'i' ideograph, 'r' right-to-left letter, 's' right-to-left space,
    // 'j' Arabic letter
    char kind;
    int32_t advance;
};

// A text of one line per list, shaped by hand in DejaVu Sans Mono at 20 pixels.
Text builtText(FT_Face face, const std::vector<std::vector<BuiltChar>>& lines, int32_t lineHeight,
               float kerning = 0) {
    std::string content;
    for (size_t i = 0; i < lines.size(); ++i) content += "line" + std::to_string(i) + "\n";
    Text text(content, face, 20, false, 0, false, false, lineHeight, false, kerning, false);
    int32_t base = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<ShapeCacheElement> elements;
        for (const BuiltChar& s : lines[i]) {
            ShapeCacheElement e;
            e.baseIndex = base;
            e.face = face;
            const bool space = s.kind == ' ' || s.kind == 's';
            e.codepoint = space ? ' ' : s.kind == 'i' ? 0x4E2D : s.kind == 'a' ? 'a' : 0x645;
            e.glyphIndex = FT_Get_Char_Index(face, space ? ' ' : 'a');
            e.isRTL = s.kind == 'r' || s.kind == 'j' || s.kind == 's';
            e.script = s.kind == 'j' ? "arab" : s.kind == 'r' ? "hebr" : "latn";
            e.advance[0] = s.advance;
            e.text = "x";
            elements.push_back(e);
        }
        base += static_cast<int32_t>(elements.size());
        text.insertShapeCache("line" + std::to_string(i), std::move(elements));
    }
    return text;
}

std::vector<BuiltChar> repeat(const std::string& kinds, int32_t advance) {
    std::vector<BuiltChar> out;
    for (char k : kinds) out.push_back({k, advance});
    return out;
}

// textIndex of every character of every laid-out line.
std::vector<std::vector<uint32_t>> indices(const Renderer& r) {
    std::vector<std::vector<uint32_t>> out;
    for (const auto& line : r.lines) {
        out.emplace_back();
        for (const Character& c : line) out.back().push_back(c.textIndex);
    }
    return out;
}

using Lines = std::vector<std::vector<uint32_t>>;

}  // namespace

TEST(RendererLayout, PointTextKeepsItsLines) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    Text text = builtText(mono, {repeat("aa", 20), repeat("a", 20), repeat("aaa", 20)}, 50, 2);
    Renderer r;
    r.getTextLinePosition(text);
    ASSERT_EQ(r.lines.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(r.lines[i][0].penPosition.x, 0);
        EXPECT_FLOAT_EQ(r.lines[i][0].penPosition.y, 50.0f * i);
    }
    EXPECT_FLOAT_EQ(r.lines[2][2].penPosition.x, 44);  // 2 x (20 + tracking 2)
    EXPECT_TRUE(r.faceSizes.empty());
}

TEST(RendererLayout, BoxWrapping) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    const struct {
        const char* name;
        std::vector<BuiltChar> line;
        int32_t width;
        Lines expected;
    } cases[] = {
        // The space stays at the end of the first line.
        {"words", repeat("aaa bbb", 20), 100, {{0, 1, 2, 3}, {4, 5, 6}}},
        {"ideographs", repeat("iiiiiiiiii", 30), 100, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9}}},
        {"long word", repeat("aaaaaaa", 20), 100, {{0, 1, 2, 3, 4}, {5, 6}}},
        // A right-to-left run shows its logical start (the last positions) first.
        {"right to left", repeat("rrrrr", 30), 100, {{2, 3, 4}, {0, 1}}},
        {"exact fit", repeat("aaaaa", 20), 100, {{0, 1, 2, 3, 4}}},
        // Right-to-left words break at their spaces: the first word (highest positions) first.
        {"right to left words", repeat("rrrsr", 30), 100, {{3, 4}, {0, 1, 2}}},
        // Latin, then a right-to-left run, on one line.
        {"mixed", repeat("aarr", 20), 100, {{0, 1, 2, 3}}},
    };
    for (const auto& c : cases) {
        Text text = builtText(mono, {c.line}, 30);
        TextBox box(10, 0, static_cast<uint32_t>(c.width), 1000, false);
        Renderer r;
        r.getTextboxPosition(text, box);
        EXPECT_EQ(indices(r), c.expected) << c.name;
        for (const auto& line : r.lines) {
            if (line.empty()) continue;
            EXPECT_FLOAT_EQ(line.front().penPosition.x, 10) << c.name;
            const Character& last = line.back();
            EXPECT_LE(last.penPosition.x + last.advance.x, 10 + c.width + 1e-3) << c.name;
        }
    }
}

TEST(RendererLayout, BoxStopsAtWideCharactersAndAtTheBottom) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    {
        Text text = builtText(mono, {repeat("aa", 20), repeat("a", 150), repeat("a", 20)}, 30);
        TextBox box(0, 0, 100, 1000, false);
        Renderer r;
        r.getTextboxPosition(text, box);
        EXPECT_EQ(indices(r), (Lines{{0, 1}}));
    }
    {
        // Two lines of 100 pixels; the second baseline lies below a 40-pixel box.
        Text text = builtText(mono, {repeat("aaaaaaaaaa", 20)}, 60);
        Renderer r;
        r.initLayoutParam(text);
        TextBox box(0, 0, 100, static_cast<uint32_t>(text.ascenderHeight + 5), false);
        r.getTextboxPosition(text, box);
        EXPECT_EQ(indices(r), (Lines{{0, 1, 2, 3, 4}}));
    }
}

TEST(RendererLayout, TrackingIsNotAddedAfterJoinedLetters) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    Text text = builtText(mono, {repeat("jjj", 20), repeat("aaa", 20)}, 30, 5);
    Renderer r;
    r.getTextLinePosition(text);
    EXPECT_FLOAT_EQ(r.lines[0][2].penPosition.x, 40);
    EXPECT_FLOAT_EQ(r.lines[1][2].penPosition.x, 50);
    EXPECT_TRUE(r.lines[0][0].isJoiningScript);
    EXPECT_EQ(r.lines[0][1].joinStart, 0u);
    EXPECT_EQ(r.lines[0][1].joinEnd, 2u);
    EXPECT_EQ(r.lines[1][1].wordStart, 3u);
    EXPECT_EQ(r.lines[1][1].wordEnd, 5u);
}

TEST(RendererLayout, FitScales) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    {
        // Fits as it is: scale 1 and the lines of that attempt.
        Text text = builtText(mono, {repeat("aaa", 20)}, 30);
        TextBox box(0, 0, 100, 100, true);
        Renderer r;
        float scale = 0;
        EXPECT_FLOAT_EQ(r.getTextboxPositionAdapt(scale, text, box), 1.0f);
        EXPECT_FLOAT_EQ(scale, 1.0f);
        EXPECT_EQ(indices(r), (Lines{{0, 1, 2}}));
    }
    {
        // Ten characters of 20 in a box 100 wide and one line high: the box must grow until
        // two lines fit, or one line of 200.
        Text text = builtText(mono, {repeat("aaaaaaaaaa", 20)}, 30);
        Renderer probe;
        probe.initLayoutParam(text);
        const uint32_t height = static_cast<uint32_t>(text.ascenderHeight + 2);
        TextBox box(0, 0, 100, height, true);
        Renderer r;
        float scale = 0;
        r.getTextboxPositionAdapt(scale, text, box);
        EXPECT_GT(scale, 1.0f);
        // Every character is placed, inside the enlarged box.
        size_t placed = 0;
        for (const auto& line : r.lines) {
            placed += line.size();
            for (const Character& c : line) {
                EXPECT_LE(c.penPosition.x + c.advance.x, 100 * scale + 1e-3);
                EXPECT_LE(c.penPosition.y, height * scale + 1e-3);
            }
        }
        EXPECT_EQ(placed, 10u);
    }
    {
        // A character wider than the box: a scale is found at which the box holds it.
        Text text = builtText(mono, {repeat("a", 150)}, 30);
        TextBox box(0, 0, 100, 100, true);
        Renderer r;
        float scale = 0;
        r.getTextboxPositionAdapt(scale, text, box);
        EXPECT_GE(scale * 100, 150.0f);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].size(), 1u);
    }
    {
        // Growing to the box: the scale falls below 1.
        Text text = builtText(mono, {repeat("aa", 20)}, 30);
        text.adaptToMaxSize = true;
        TextBox box(0, 0, 400, 400, true);
        Renderer r;
        float scale = 0;
        r.getTextboxPositionAdapt(scale, text, box);
        EXPECT_LT(scale, 1.0f);
        EXPECT_GT(scale, 0.0f);
    }
}

TEST(RendererLayout, ZeroBoxFitsNothingAndEnds) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    const std::pair<uint32_t, uint32_t> boxes[] = {{0, 100}, {100, 0}, {0, 0}};
    for (const auto& size : boxes) {
        Text text = builtText(mono, {repeat("aaa", 20)}, 30);
        TextBox box(0, 0, size.first, size.second, true);
        Renderer r;
        float scale = 0;
        EXPECT_FLOAT_EQ(r.getTextboxPositionAdapt(scale, text, box), 1.0f);
        EXPECT_TRUE(r.lines.empty());
    }
}

TEST(RendererLayout, MaxScale) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    Text text = builtText(mono, {repeat("aaaaa", 20)}, 30);
    Renderer r;
    std::vector<std::vector<Character>> rendered(1);
    r.renderLine(rendered[0], text, "line0");
    TextBox box(0, 0, 50, 20, true);
    // n = trunc(100 / 50 x 2 + 2) = 6; r = 2 x 6 x 30 / 20 = 18.
    EXPECT_FLOAT_EQ(r.calculateMaxScale(text, rendered, box).first, 18.0f);
    TextBox big(0, 0, 50, 10000, true);
    EXPECT_FLOAT_EQ(r.calculateMaxScale(text, rendered, big).first, 2.0f);
}

TEST(RendererLayout, VerticalPointTextLowersLyingCharacters) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    Text text = builtText(mono, {repeat("ia", 30)}, 50);
    text.setVertical(true);
    Renderer r;
    r.getTextLinePosition(text);
    ASSERT_EQ(r.lines.size(), 1u);
    ASSERT_EQ(r.lines[0].size(), 2u);
    const Character& upright = r.lines[0][0];
    const Character& lying = r.lines[0][1];
    EXPECT_TRUE(upright.isRotating);
    EXPECT_FLOAT_EQ(upright.penPosition.y, 0);
    EXPECT_FALSE(upright.transform.isIdentity());
    EXPECT_FALSE(lying.isRotating);
    EXPECT_FLOAT_EQ(lying.penPosition.y, static_cast<float>(text.ascenderHeight / 2));
    EXPECT_TRUE(lying.transform.isIdentity());
}

TEST(RendererLayout, FitSearchEndsForAFlatBox) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    // A box one pixel high: the upper bound of the search is huge, the search still ends.
    Text text = builtText(mono, {repeat("aaaaaaaaaaaaaaaaaaaa", 20)}, 30);
    TextBox box(0, 0, 4000000000u, 1, true);
    Renderer r;
    float scale = 0;
    r.getTextboxPositionAdapt(scale, text, box);
    EXPECT_TRUE(std::isfinite(scale));
}
