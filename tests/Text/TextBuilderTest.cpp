/*
 * Drives TextBuilder from its inputs, set by calls or read from JSON, to the laid-out records, the
 * exported document and the drawn image. Some tests run the whole layout with installed fonts and
 * compare pen positions with numbers worked out by hand, skipping when a font they check for is
 * missing. Others hand-build records and pass them to layoutWithAnim, which needs no font. A
 * builder is configured first and then laid out; it keeps its settings between layouts, while the
 * fit scale and transform belong to the latest one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Text/TextBuilder.h"
#include "TextTestFonts.h"
#include "support/ScratchFolder.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
using Records = std::vector<TextBuilder::LayoutData3>;

namespace {

// Parse copies the strings, so the document does not depend on json afterwards. A syntax error is
// not reported here, so callers must pass valid JSON.
JsonDocument parsed(const std::string& json) {
    JsonDocument d;
    d.Parse(json.c_str());
    return d;
}

const std::string kMonoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A builder in the face of family, or null.
bool useFamily(TextBuilder& b, const std::string& family) {
    // An empty path means the family is not installed; the builder is then left untouched and the
    // caller skips its test.
    const std::string file = FontFileOf(family);
    if (file.empty()) return false;
    LoadSystemFonts();
    // Empty family and style leave the builder's own values as they are.
    b.setFontFromFile(file, "", "");
    return true;
}

// A record on line `line` with its pen at x, a glyph box from the pen and an advance.
TextBuilder::LayoutData3 record(uint32_t line, float x, float width, bool space = false) {
    Character c;
    c.lineIndex = line;
    c.penPosition = Vec2T<float>(x, 0);
    // The glyph box is one pixel in from the pen and two narrower than the advance: a width of 20
    // covers 1 to 19. This is why a record with its pen at 0 is expected at position 1 further
    // down.
    c.glyphBox = RectT<float>(1, -10, width - 2, 10);
    c.bearing = Vec2i(1, 10);
    c.advance = Vec2i(static_cast<int32_t>(width), 0);
    // A record counts as a space when its glyph index equals spaceGlyphIndex, so 3 marks a space
    // and 7 a visible letter.
    c.glyphIndex = space ? 3 : 7;
    c.spaceGlyphIndex = 3;
    return TextBuilder::LayoutData3(c);
}

}  // namespace

TEST(TextBuilder, NothingToLayOut) {
    const struct {
        const char* content;
        // NaN compares false with everything, so a check that only looks for sizes that are too
        // small or too large would let it through.
        float size;
    } cases[] = {{"", 20}, {"abc", 0}, {"abc", -5}, {"abc", 1e9f}, {"abc", std::nanf("")}};
    for (const auto& c : cases) {
        TextBuilder b(c.content);
        b.setFontSize(c.size);
        // Starts with two records to show that a failed layout leaves the caller's vector alone
        // instead of clearing it.
        Records records(2);
        float size = 0;
        const std::string log = CapturedStdout([&] { EXPECT_FALSE(b.layout(records, size)); });
        EXPECT_EQ(records.size(), 2u);
        EXPECT_NE(log.find("font"), std::string::npos) << log;
    }
    // Six bytes but three characters, since each letter takes two bytes in UTF-8.
    EXPECT_EQ(TextBuilder::CharacterSize("\xC3\xA9\xC3\xA9\xC3\xA9"), 3u);
    EXPECT_EQ(TextBuilder::CharacterSize(""), 0u);
}

// A text's characters are bounded (each costs its glyph records and pictures): as many as the
// limit are laid out, one more is refused with a log line. Counted in characters, not bytes:
// the limit of two-byte letters is still laid out.
TEST(TextBuilder, TextsBeyondTheCharacterLimitAreRefused) {
    const size_t limit = static_cast<size_t>(WorkLimits::kMaxTextCharacters);
    std::string twoByte;
    // Ends up with limit characters in 2 x limit bytes, so a check that counted bytes would
    // wrongly refuse it.
    for (size_t i = 0; i < limit; ++i) twoByte += "\xC3\xA9";
    const struct {
        std::string content;
        bool laidOut;
    } cases[] = {
        {std::string(limit, 'a'), true},
        {twoByte, true},
        {std::string(limit + 1, 'a'), false},
        {twoByte + "a", false},
    };
    for (const auto& c : cases) {
        // The trace gives the length because the content itself would flood the output.
        SCOPED_TRACE(std::to_string(c.content.size()) + " bytes");
        TextBuilder b(c.content);
        if (!useFamily(b, "DejaVu Sans Mono")) GTEST_SKIP() << "DejaVu Sans Mono missing";
        b.setFontSize(10);
        Records records;
        float size = 0;
        const std::string log =
            CapturedStdout([&] { EXPECT_EQ(b.layout(records, size), c.laidOut); });
        // Checked in both directions: the line must appear for a refused text and must not appear
        // for one that is laid out.
        EXPECT_EQ(log.find("characters refused") != std::string::npos, !c.laidOut) << log;
    }
}

TEST(TextBuilder, FontFromFileKeepsFamilyAndStyleUnlessGiven) {
    TextBuilder b;
    b.setFontFromFile("a.ttf", "Family", "Bold");
    b.setFontFromFile("b.ttf", "", "");
    EXPECT_EQ(b.fontFile, "b.ttf");
    EXPECT_EQ(b.fontFamily, "Family");
    EXPECT_EQ(b.fontStyle, "Bold");
}

TEST(TextBuilder, LoadFromJson) {
    ScratchFolder folder("text-json");
    // The font is placed inside the template folder so that the relative name in the JSON resolves
    // to a real file there.
    std::filesystem::copy_file(kMonoFile, folder.path() + "/mono.ttf");
    const TemplatePathResolver resolver(folder.path());
    // Each case pairs a JSON object with a check of the fields it affects. Sizes must be whole
    // numbers: 36 is taken, while 36.5 leaves the size at 20 and is not rounded.
    const struct {
        const char* json;
        std::function<void(const TextBuilder&)> check;
    } cases[] = {
        {R"({"size": 36})", [](const TextBuilder& b) { EXPECT_EQ(b.fontSize, 36); }},
        {R"({"size": 36.5})", [](const TextBuilder& b) { EXPECT_EQ(b.fontSize, 20); }},
        {R"({"type": 2, "editSize": [300, 200], "area": [0, 0, 640, 360]})",
         [](const TextBuilder& b) {
             // When both keys are present editSize supplies the width and height, and the area
             // does not count as given.
             EXPECT_EQ(b.boxWidth, 300u);
             EXPECT_EQ(b.boxHeight, 200u);
             EXPECT_FALSE(b.areaGiven);
         }},
        {R"({"type": 2, "area": [5, 6, 640, 360]})",
         [](const TextBuilder& b) {
             // With area alone, its four numbers are x, y, width and height.
             EXPECT_EQ(b.boxX, 5);
             EXPECT_EQ(b.boxY, 6);
             EXPECT_EQ(b.boxWidth, 640u);
             EXPECT_EQ(b.boxHeight, 360u);
             EXPECT_TRUE(b.areaGiven);
         }},
        {R"({"editSize": [300, 200]})", [](const TextBuilder& b) { EXPECT_EQ(b.boxWidth, 0u); }},
        {R"({"type": 3, "bound": [1, 2, 30, 40]})",
         [](const TextBuilder& b) {
             EXPECT_EQ(b.boxX, 1);
             EXPECT_EQ(b.boxHeight, 40u);
         }},
        {R"({"width": 0.05, "strokeOverFill": true})",
         [](const TextBuilder& b) {
             // A stroke as thin as 0.05 is stored as no stroke at all.
             EXPECT_EQ(b.strokeWidth, 0);
             EXPECT_EQ(b.strokeStyle, kTextStrokeOverFill);
         }},
        {R"({"fill": "#80FF0000", "stroke": "#00ff00", "box_text": true, "adapt": true})",
         [](const TextBuilder& b) {
             // Eight hex digits are read with alpha first. Six digits get an alpha of FF, so
             // #00ff00 becomes 0xFF00FF00.
             EXPECT_EQ(b.fontColor, 0x80FF0000u);
             EXPECT_EQ(b.strokeColor, 0xFF00FF00u);
             EXPECT_EQ(b.textType, kTextTypeBox);
             EXPECT_TRUE(b.adaptive);
             // Here the box comes from box_text and standardLineSpace stays off; in the next case
             // type 2 with the same adapt flag turns it on.
             EXPECT_FALSE(b.standardLineSpace);
         }},
        {R"({"type": 2, "adapt": true, "default": "hi", "max": 4, "faux_bold": true})",
         [](const TextBuilder& b) {
             EXPECT_TRUE(b.standardLineSpace);
             EXPECT_EQ(b.content, "hi");
             EXPECT_EQ(b.maxCount, 4u);
             EXPECT_TRUE(b.fauxBold);
         }},
        {R"({"font_file": "mono.ttf", "font": "Name"})",
         [&](const TextBuilder& b) {
             EXPECT_EQ(b.fontFile, folder.path() + "/mono.ttf");
             EXPECT_EQ(b.fontName, "Name");
         }},
        {R"({"font_file": "mono.ttf", "full_font_path": "/etc/passwd"})",
         [](const TextBuilder& b) { EXPECT_EQ(b.fontFile, ""); }},
    };
    for (const auto& c : cases) {
        // A new builder for each case, so a value set by one JSON object cannot satisfy the check
        // of another.
        TextBuilder b;
        const JsonDocument d = parsed(c.json);
        b.loadFromJson(d, &resolver);
        SCOPED_TRACE(c.json);
        c.check(b);
    }
}

TEST(TextBuilder, FontFileEscapingTheTemplateIsRefusedAndLogged) {
    ScratchFolder folder("text-escape");
    // The root is the inner folder, so "../mono.ttf" points one level above it.
    const TemplatePathResolver resolver(folder.path() + "/inner");
    TextBuilder b;
    const JsonDocument d = parsed(R"({"font_file": "../mono.ttf"})");
    const std::string log = CapturedStdout([&] { b.loadFromJson(d, &resolver); });
    EXPECT_EQ(b.fontFile, "");
    // The name must be logged exactly once, and as written in the JSON, so the author of a
    // template can find it.
    EXPECT_EQ(CountOccurrences(log, "../mono.ttf"), 1u) << log;
    TextBuilder unresolved;
    // Without a resolver a font file name cannot be placed under any root, so it is dropped and
    // fontFile stays empty.
    unresolved.loadFromJson(d, nullptr);
    EXPECT_EQ(unresolved.fontFile, "");
}

TEST(TextBuilder, ToDocument) {
    TextBuilder b("text");
    b.setTextBox(1, 2, 3, 4);
    b.setFontColor(0xFF112233u);
    b.setStrokeStyle(kTextStrokeOverFill);
    b.setUpToMaxSize(true);
    const TextDocument d = b.toDocument();
    EXPECT_EQ(d.content, "text");
    EXPECT_EQ(d.boxX, 1);
    EXPECT_EQ(d.boxHeight, 4u);
    EXPECT_EQ(d.fillColor, 0xFF112233u);
    // Stroke over fill arrives in the document as 0.
    EXPECT_EQ(d.strokeStyle, 0u);
    EXPECT_TRUE(d.upToMaxSize);
    // No maximum was set, and the document then carries the largest 32-bit value.
    EXPECT_EQ(d.maxCount, 0xFFFFFFFFu);
}

TEST(TextBuilder, AnimationPassSpacingAndAlignment) {
    TextBuilder point;
    {
        // Three lines with a line spacing of (0, 10) on every character.
        Records r = {record(0, 0, 20), record(1, 0, 20), record(1, 20, 20), record(2, 0, 20)};
        // The animation data runs parallel to the records, one element for each, so it is sized
        // from them.
        std::vector<AnimationData> anim(r.size());
        for (auto& a : anim) a.lineSpacing = Vec2T<float>(0, 10);
        ASSERT_TRUE(point.layoutWithAnim(r, anim));
        EXPECT_FLOAT_EQ(r[0].position.y, -10);
        EXPECT_FLOAT_EQ(r[1].position.y, 0);
        EXPECT_FLOAT_EQ(r[3].position.y, 10);
    }
    {
        // Tracking before of 5: the second character moves 5, the third 10, the first not.
        Records r = {record(0, 0, 20), record(0, 20, 20), record(0, 40, 20), record(1, 0, 20)};
        std::vector<AnimationData> anim(r.size());
        for (auto& a : anim) a.tracking = Vec2T<float>(5, 0);
        ASSERT_TRUE(point.layoutWithAnim(r, anim));
        EXPECT_FLOAT_EQ(r[0].position.x, 1);
        // Pen 20, plus 1 for the glyph box, plus one tracking step of 5 makes 26. The third
        // character gets two steps: 40 + 1 + 10 = 51. Counting starts again on the next line, so
        // its first character stays at 1.
        EXPECT_FLOAT_EQ(r[1].position.x, 26);
        EXPECT_FLOAT_EQ(r[2].position.x, 51);
        EXPECT_FLOAT_EQ(r[3].position.x, 1);
    }
    {
        // Centred point text: a line 100 wide moves left by 50.
        TextBuilder centred;
        centred.setAlignment(kTextAlignmentCenter);
        Records r = {record(0, 0, 40), record(0, 40, 60)};
        // Default animation data moves nothing, so the shift comes from the alignment alone.
        ASSERT_TRUE(centred.layoutWithAnim(r, std::vector<AnimationData>(r.size())));
        EXPECT_FLOAT_EQ(r[0].position.x, 1 - 50);
    }
    {
        // Right-aligned box text ending in spaces: aligned by its last visible character.
        TextBuilder box;
        box.setTextType(kTextTypeBox);
        box.setTextBox(0, 0, 200, 100);
        box.setAlignment(kTextAlignmentRight);
        // The last record is a space with its pen at 40. If it counted towards the line's width,
        // the letters would stop 20 pixels short of the right edge.
        Records r = {record(0, 0, 20), record(0, 20, 20), record(0, 40, 20, true)};
        ASSERT_TRUE(box.layoutWithAnim(r, std::vector<AnimationData>(r.size())));
        // Visible span 0..40, slack 160: the last letter ends at the box's right edge.
        EXPECT_FLOAT_EQ(r[1].position.x + r[1].size.x, 200);
        EXPECT_FLOAT_EQ(r[0].position.x, 160);
    }
    Records empty;
    const std::string log = CapturedStdout([&] { EXPECT_FALSE(point.layoutWithAnim(empty, {})); });
    EXPECT_NE(log.find("layout_datas empty"), std::string::npos);
}

TEST(TextBuilder, MonospacedLatinWrapsWhereWorkedOutByHand) {
    TextBuilder b("abc def ghij");
    if (!useFamily(b, "DejaVu Sans Mono")) GTEST_SKIP() << "DejaVu Sans Mono missing";
    b.setFontSize(40);  // every letter advances 24 pixels (1233 / 2048 x 40, rounded)
    b.setLineSpace(50);
    b.setTextType(kTextTypeBox);
    // The box is 202 pixels wide. "abc def " takes 8 x 24 = 192, but a ninth letter would reach
    // 216, so the whole word "ghij" moves down.
    b.setTextBox(0, 0, 24 * 8 + 10, 400);  // 8 letters and a bit
    Records r;
    float size = 0;
    ASSERT_TRUE(b.layout(r, size));
    EXPECT_EQ(size, 40);
    // Spaces get records too: ten letters and two spaces.
    ASSERT_EQ(r.size(), 12u);
    // "abc def " on the first line, "ghij" on the second.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(r[i].character.lineIndex, 0u) << i;
        EXPECT_FLOAT_EQ(r[i].character.penPosition.x, 24.0f * i) << i;
    }
    for (size_t i = 8; i < 12; ++i) {
        EXPECT_EQ(r[i].character.lineIndex, 1u) << i;
        // The index starts again at 0 on each line, although the records themselves run on.
        EXPECT_EQ(r[i].character.indexInLine, i - 8);
        EXPECT_FLOAT_EQ(r[i].character.penPosition.x, 24.0f * (i - 8)) << i;
        EXPECT_FLOAT_EQ(r[i].character.penPosition.y, r[0].character.penPosition.y + 50);
    }
    // Tracking of 100 thousandths of 40 pixels: 4 more per letter.
    b.setCharacterSpace(100);
    // As point text the string is no longer wrapped by the box, so the pen positions below show
    // the tracking alone.
    b.setTextType(kTextTypePoint);
    Records tracked;
    ASSERT_TRUE(b.layout(tracked, size));
    // Two letters come before it, each 24 wide plus 4 of tracking: 2 x 28 = 56.
    EXPECT_FLOAT_EQ(tracked[2].character.penPosition.x, 56);
}

TEST(TextBuilder, IdeographsAdvanceByThePixelSizeAndWrapInABox) {
    TextBuilder b("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93\xE6\xB5\x8B");  // 5 ideographs
    if (!useFamily(b, "Noto Sans CJK SC")) GTEST_SKIP() << "Noto Sans CJK SC missing";
    b.setFontSize(40);
    b.setLineSpace(48);
    b.setTextType(kTextTypeBox);
    // Three ideographs take 120 pixels and a fourth would need 160, so the line breaks after the
    // third.
    b.setTextBox(0, 0, 140, 400);  // 3.5 ideographs
    Records r;
    float size = 0;
    ASSERT_TRUE(b.layout(r, size));
    ASSERT_EQ(r.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r[i].character.advance.x, 40);
        EXPECT_EQ(r[i].character.lineIndex, i < 3 ? 0u : 1u) << i;
        // The remainder works as the column because the first line holds exactly three: records 3
        // and 4 start again at 0 and 40.
        EXPECT_FLOAT_EQ(r[i].character.penPosition.x, 40.0f * (i % 3)) << i;
    }
}

TEST(TextBuilder, ArabicRunsRightToLeftWithoutTrackingBetweenJoinedLetters) {
    // Meem, Reh, Hah, Beh, Alef.
    TextBuilder b("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7");
    if (!useFamily(b, "DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans missing";
    b.setFontSize(40);
    // 250 thousandths of 40 pixels. Reh does not connect to the letter after it, yet the check
    // below allows no gap there either, so tracking is left out across the whole run and not just
    // where two letters touch.
    b.setCharacterSpace(250);  // 10 pixels of tracking
    Records r;
    float size = 0;
    ASSERT_TRUE(b.layout(r, size));
    ASSERT_EQ(r.size(), 5u);
    // The first logical letter (Meem) is rightmost.
    size_t rightmost = 0;
    // Looks for the largest pen position instead of assuming which record holds the first letter.
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_TRUE(r[i].character.isRTL);
        if (r[i].character.penPosition.x > r[rightmost].character.penPosition.x) rightmost = i;
    }
    EXPECT_EQ(r[rightmost].character.codepoint, 0x645u);
    // Joined letters touch: each pen advances by exactly the glyph advance.
    for (size_t i = 1; i < r.size(); ++i)
        EXPECT_FLOAT_EQ(r[i].character.penPosition.x,
                        r[i - 1].character.penPosition.x + r[i - 1].character.advance.x);
}

TEST(TextBuilder, ChineseInLatinTextIsFoundByFallback) {
    // The literal is split because "b" is a hex digit and would otherwise be taken into the escape
    // before it.
    TextBuilder b(
        "a\xE4\xB8\xAD"
        "b");
    if (!useFamily(b, "DejaVu Sans Mono")) GTEST_SKIP() << "DejaVu Sans Mono missing";
    // Checked separately because the builder is given only the monospaced face, and the ideograph
    // has to come from another font.
    if (FontFileOf("Noto Sans CJK SC").empty()) GTEST_SKIP() << "Noto Sans CJK SC missing";
    b.setFontSize(40);
    Records r;
    float size = 0;
    ASSERT_TRUE(b.layout(r, size));
    ASSERT_EQ(r.size(), 3u);
    // A different face alone would not prove success: the glyph index must also be non-zero, as 0
    // is the missing glyph, and there must be an outline to draw.
    EXPECT_NE(r[1].character.face, r[0].character.face);
    EXPECT_NE(r[1].character.glyphIndex, 0u);
    EXPECT_FALSE(r[1].character.paths.empty());
}

TEST(TextBuilder, EveryLayoutResetsTheFit) {
    TextBuilder b("aaaa aaaa aaaa aaaa");
    if (!useFamily(b, "DejaVu Sans Mono")) GTEST_SKIP() << "DejaVu Sans Mono missing";
    b.setFontSize(40);
    b.setLineSpace(48);
    b.setTextType(kTextTypeBox);
    b.setAdaptive(true);
    b.setTextBox(0, 0, 100, 50);
    Records r;
    float size = 0;
    ASSERT_TRUE(b.layout(r, size));
    EXPECT_GT(b.adaptScale, 1.0f);
    EXPECT_FALSE(b.transform.isIdentity());
    // The transform scales by 1 / s about the box's left top.
    const Vec2T<float> corner = b.transform.transformPoint(Vec2T<float>(0, 0));
    EXPECT_FLOAT_EQ(corner.x, 0);
    // The layout runs in a box enlarged by adaptScale, and the transform brings it back: its right
    // edge at 100 x s lands on 100 again.
    const Vec2T<float> far = b.transform.transformPoint(Vec2T<float>(100 * b.adaptScale, 0));
    EXPECT_NEAR(far.x, 100, 1e-3);

    // The adaptive flag is still on, but point text has no box to fit. A scale or transform left
    // over from the previous layout would shrink this text.
    b.setTextType(kTextTypePoint);
    ASSERT_TRUE(b.layout(r, size));
    EXPECT_EQ(b.adaptScale, 1.0f);
    EXPECT_TRUE(b.transform.isIdentity());
}

TEST(TextBuilder, LayoutsAndImagesOnTwoThreads) {
    // Runs before either thread starts, so the system fonts are already loaded when both begin
    // laying out text.
    LoadSystemFonts();
    auto work = [](const char* text) {
        for (int i = 0; i < 20; ++i) {
            // Each pass builds its own TextBuilder, so the threads have in common only what the
            // library itself shares, such as the loaded fonts.
            TextBuilder b(text);
            b.setFontSize(30);
            b.setTextType(kTextTypeBox);
            b.setTextBox(0, 0, 200, 400);
            Records r;
            float size = 0;
            EXPECT_TRUE(b.layout(r, size));
            EXPECT_FALSE(r.empty());
            Vec2T<float> offset;
            TextBuilder::ImageDataS* image = b.drawToData(offset, false);
            // Inside the lambda a failed assertion returns from this worker only; the other thread
            // carries on and both are still joined.
            ASSERT_NE(image, nullptr);
            EXPECT_TRUE(image->valid);
            // The caller owns the image. Its pixels are released with free and the struct with
            // delete, pixels first because they are reached through the struct.
            std::free(image->pixels);
            delete image;
        }
    };
    std::thread one(work, "Hello world \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80");
    std::thread two(work, "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 text 123");
    // Both threads must be joined before they go out of scope, since destroying a joinable
    // std::thread ends the program.
    one.join();
    two.join();
}
