/*
 * Renders short strings with installed fonts and checks the resulting characters: bitmaps for
 * emoji, outline paths for letters, and the advances, boxes and flags that layout reads. The
 * rendered helper takes a string through face assignment, parameter setup and rendering of one
 * line, in that order, and returns the characters. Tests that look at caching keep their Renderer,
 * because the bitmap cache lives in it. A test whose font is not installed is skipped, so the
 * exact pixel numbers apply to the named fonts only.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Render/Shape/PLPath.h"
#include "Render/Text/FaceCollection.h"
#include "Render/Text/Renderer.h"
#include "Render/Text/Text.h"
#include "TextTestFonts.h"

using namespace Tolvane::Core;

namespace {

// The characters of the first line of content, shaped and rendered.
std::vector<Character> rendered(Renderer& r, const std::string& content, FT_Face face,
                                uint32_t size, bool bold = false, bool italic = false,
                                bool vertical = false) {
    // The size also serves as the line height, so the geometry expected below holds for a text
    // whose two values are equal.
    Text text(content, face, size, false, 0, bold, italic, static_cast<int32_t>(size), false, 0,
              vertical);
    // Faces are chosen per code point before anything is measured or drawn. The emoji tests pass a
    // monospaced text face and still expect colour bitmaps, which depends on this step.
    FaceCollection(FontRegistry::GetFTLibrary(), face, size).assignCodepointsFaces(text);
    r.initLayoutParam(text);
    std::vector<Character> out;
    r.renderLine(out, text, text.getLines().front());
    return out;
}

// Pixels are four bytes with alpha last, and rows are rowBytes apart. For (40, 40) with 320-byte
// rows the index is 40 x 320 + 40 x 4 + 3 = 12963. There is no range check, so x and y must lie
// inside the bitmap.
uint8_t alphaAt(const Character::BitmapBuffer& b, int x, int y) {
    return b.data[y * b.rowBytes + x * 4 + 3];
}

}  // namespace

TEST(GlyphRenderer, EmojiAreOneSquareBitmapEach) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    // The face itself is not used; the macro is here to skip the test where no colour emoji font
    // is installed.
    TOLVANE_FACE_OR_SKIP(emoji, "Noto Color Emoji");
    (void)emoji;
    // The sequences are one, two and five code points long, and each must still come out as a
    // single character.
    const char* cases[] = {
        "\xF0\x9F\x98\x80",
        "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
    };
    for (const char* text : cases) {
        Renderer r;
        const std::vector<Character> chars = rendered(r, text, mono, 40);
        ASSERT_EQ(chars.size(), 1u) << text;
        const Character& c = chars[0];
        EXPECT_TRUE(c.isBitmap);
        EXPECT_EQ(c.pixelMode, 7);
        EXPECT_EQ(c.size, Vec2i(40, 40));
        EXPECT_EQ(c.advance, Vec2i(40, 40));
        ASSERT_EQ(c.paths.size(), 1u);
        ASSERT_TRUE(c.bitmapBuffer);
        const Character::BitmapBuffer& b = *c.bitmapBuffer;
        // The bitmap has twice the resolution of the 40-pixel character: 80 x 80 pixels, 80 x 4 =
        // 320 bytes a row and 320 x 80 = 25600 bytes in all.
        EXPECT_EQ(b.width, 80u);
        EXPECT_EQ(b.height, 80u);
        EXPECT_EQ(b.size, 25600u);
        EXPECT_EQ(b.rowBytes, 320u);
        EXPECT_EQ(alphaAt(b, 40, 40), 255) << text;
        for (int corner : {0, 79}) {
            EXPECT_EQ(alphaAt(b, corner, 0), 0) << text;
            EXPECT_EQ(alphaAt(b, corner, 79), 0) << text;
        }
        // Not cut: the glyph reaches neither the top nor the bottom row.
        int edge = 0;
        // Takes the strongest alpha found in the top and bottom rows. The limit of 64 leaves room
        // for faint smoothing but fails when solid parts of the glyph touch the border.
        for (int x = 0; x < 80; ++x)
            edge = std::max<int>({edge, alphaAt(b, x, 0), alphaAt(b, x, 79)});
        EXPECT_LT(edge, 64) << text;
    }
}

TEST(GlyphRenderer, EmojiGeometryAndCache) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    Renderer r;
    // The literal is split before the letter because a hex escape takes in every hex digit that
    // follows, and "a" is one.
    const std::vector<Character> chars = rendered(r,
                                                  "\xF0\x9F\x98\x80"
                                                  "a\xF0\x9F\x98\x80",
                                                  mono, 40);
    ASSERT_EQ(chars.size(), 3u);
    const Character& c = chars[0];
    // The expected top depends on the font's ascender, so it is read from a second text with the
    // same face, size and line height. An ascender of 38, for example, gives g = -5 and a top of
    // -39.
    Text probe("d", mono, 40, false, 0, false, false, 40, false, 0, false);
    Renderer().initLayoutParam(probe);
    const float g = (28.0f - probe.ascenderHeight) * 0.5f;
    EXPECT_FLOAT_EQ(c.glyphBox.x, 0);
    EXPECT_FLOAT_EQ(c.glyphBox.y, g - 34);
    EXPECT_FLOAT_EQ(c.glyphBox.width, 40);
    EXPECT_FLOAT_EQ(c.glyphBox.height, 40);
    EXPECT_EQ(chars[2].bitmapBuffer, c.bitmapBuffer);  // drawn once
    // The two emoji share one entry, and the letter between them adds none.
    EXPECT_EQ(r.bitmapCache.size(), 1u);
}

TEST(GlyphRenderer, OutlinesArePixelsWithYDownwards) {
    TOLVANE_FACE_OR_SKIP(sans, "DejaVu Sans");
    Renderer r;
    const std::vector<Character> chars = rendered(r, "l", sans, 64);
    ASSERT_EQ(chars.size(), 1u);
    const Character& c = chars[0];
    EXPECT_FALSE(c.isBitmap);
    ASSERT_FALSE(c.paths.empty());
    const RectT<float> box = c.paths[0]->roughlyRect();
    EXPECT_NEAR(box.y, -c.bearing.y, 1.0);  // the top of the letter is above the baseline
    EXPECT_LT(box.y, -40);
    // The letter has no descender, so its lower edge lies on the baseline at y = 0.
    EXPECT_NEAR(box.y + box.height, 0, 1.0);
    EXPECT_EQ(c.glyphBox.y, -c.bearing.y);
    EXPECT_TRUE(c.paths[0]->isClosed());
}

TEST(GlyphRenderer, FauxItalicLeansRight) {
    TOLVANE_FACE_OR_SKIP(sans, "DejaVu Sans");
    // Each variant gets its own Renderer, so neither can pick up something the other has cached.
    Renderer plain, slanted;
    // The rectangle is copied out before the temporary vector of characters is destroyed at the
    // end of the statement.
    const RectT<float> upright = rendered(plain, "l", sans, 64)[0].paths[0]->roughlyRect();
    const RectT<float> leaning =
        rendered(slanted, "l", sans, 64, false, true)[0].paths[0]->roughlyRect();
    // Points move right by 0.2 of their height above the baseline.
    EXPECT_NEAR(leaning.x + leaning.width - (upright.x + upright.width), 0.2 * -upright.y, 0.5);
    Renderer heavy;
    // Both weights are rendered upright at size 100, so the difference in width comes from the
    // emboldening alone.
    const RectT<float> bold = rendered(heavy, "l", sans, 100, true)[0].paths[0]->roughlyRect();
    Renderer thin;
    const RectT<float> regular = rendered(thin, "l", sans, 100)[0].paths[0]->roughlyRect();
    // 170 / 64 pixels of emboldening, shared between both sides.
    EXPECT_NEAR(bold.width - regular.width, 170.0 / 64, 0.1);
}

TEST(GlyphRenderer, VerticalTextStandsIdeographsUpright) {
    TOLVANE_FACE_OR_SKIP(cjk, "Noto Sans CJK SC");
    Renderer r;
    const std::vector<Character> chars = rendered(r,
                                                  "\xE4\xB8\xAD"
                                                  "a",
                                                  cjk, 40, false, false, true);
    ASSERT_EQ(chars.size(), 2u);
    // The flag is set on the ideograph, which stands upright in vertical text, and not on the
    // letter, which lies on its side.
    EXPECT_TRUE(chars[0].isRotating);
    EXPECT_FALSE(chars[1].isRotating);
}

TEST(GlyphRenderer, MissingGlyphTakesTheFontAdvance) {
    TOLVANE_FACE_OR_SKIP(mono, "DejaVu Sans Mono");
    Renderer r;
    const std::vector<Character> chars = rendered(r, "\xEE\x80\x80", mono, 40);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].glyphIndex, 0u);
    // 1233 / 2048 x 40 = 24.08, rounded to 24.
    EXPECT_EQ(chars[0].advance.x, 24);  // the missing-glyph box advances like every glyph
}

TEST(GlyphRenderer, SpaceOfAColourBitmapFontKeepsItsAdvance) {
    TOLVANE_FACE_OR_SKIP(emoji, "Noto Color Emoji");
    Renderer r;
    const std::vector<Character> chars = rendered(r, " ", emoji, 40);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].face, emoji);
    EXPECT_TRUE(chars[0].isBitmap);
    // A space has nothing to draw, so its box is empty, but losing the advance as well would push
    // neighbouring words together.
    EXPECT_GT(chars[0].advance.x, 0);
    EXPECT_FLOAT_EQ(chars[0].glyphBox.width, 0);
    EXPECT_FLOAT_EQ(chars[0].glyphBox.height, 0);
}
