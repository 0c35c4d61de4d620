/*
 * Pins down character handling and the text model with inputs and their expected results. The
 * TextUtil tests cover UTF-8 decoding, script tags, character classes and emoji; the TextModel
 * tests build a Text, Character or TextBox and read back its lines, face or box. Many rows sit at
 * the edge of a range, where a changed limit shows first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render/Text/Character.h"
#include "Render/Text/Text.h"
#include "Render/Text/TextBox.h"
#include "Render/Text/TextUtil.h"

using namespace Tolvane::Core;

// A failed decode gives U+FFFD with length 0, so a caller stepping by length alone would not move
// on. Two-byte example: C3 A9 is 3 * 64 + 0x29 = 0xE9. The five-byte form is accepted although
// 0x200000 lies above the last Unicode code point, 0x10FFFF.
TEST(TextUtil, Utf8Decoding) {
    struct Case {
        std::string bytes;
        uint32_t code;
        int32_t length;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE4\xB8\xAD", 0x4E2D, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF8\x88\x80\x80\x80", 0x200000, 5},
        {"\x80", 0xFFFD, 0},          // a continuation byte leads nothing
        {"\xFC\x80\x80", 0xFFFD, 0},  // no such lead byte
        {"\xE4\xB8", 0xFFFD, 0},      // cut short by the end of the text
        {"\xF0\x9F", 0xFFFD, 0},      // the same, four bytes
        {"\xE4\x41\x41", 0xFFFD, 0},  // a bad continuation byte
    };
    for (const Case& c : cases) {
        // Starts at a value no row expects, so a call that leaves length unset is caught.
        int32_t length = -1;
        EXPECT_EQ(TextUtil::Utf8ToUtf32(c.bytes.c_str(), length), c.code) << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
    }
    int32_t length = -1;
    // A null pointer has a code of its own, apart from the U+FFFD of bad bytes.
    EXPECT_EQ(TextUtil::Utf8ToUtf32(nullptr, length), 0xFFFFFFFFu);
    EXPECT_EQ(length, 0);
}

// Tags are four characters long, so the spaces that fill up "lao " and "yi  " count in the
// comparison. Hiragana and Katakana share one tag, and Adlam gets DFLT like the common and
// inherited scripts.
TEST(TextUtil, ScriptTags) {
    const std::pair<hb_script_t, const char*> cases[] = {
        {HB_SCRIPT_LATIN, "latn"},
        {HB_SCRIPT_HAN, "hani"},
        {HB_SCRIPT_ARABIC, "arab"},
        {HB_SCRIPT_HIRAGANA, "kana"},
        {HB_SCRIPT_KATAKANA, "kana"},
        {HB_SCRIPT_LAO, "lao "},
        {HB_SCRIPT_YI, "yi  "},
        {HB_SCRIPT_INVALID, "inva"},
        {HB_SCRIPT_COMMON, "DFLT"},
        {HB_SCRIPT_INHERITED, "DFLT"},
        {HB_SCRIPT_THAI, "thai"},
        {HB_SCRIPT_HANGUL, "hang"},
        {HB_SCRIPT_CANADIAN_SYLLABICS, "cans"},
        {HB_SCRIPT_ADLAM, "DFLT"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextUtil::scriptLongText(c.first), c.second) << c.second;
    EXPECT_TRUE(TextUtil::useFallbackShaper("thai"));
    EXPECT_FALSE(TextUtil::useFallbackShaper("latn"));
    EXPECT_TRUE(TextUtil::scriptIsLigature("arab"));
    EXPECT_TRUE(TextUtil::scriptIsLigature("syrc"));
    EXPECT_FALSE(TextUtil::scriptIsLigature("hebr"));
    EXPECT_TRUE(TextUtil::scriptIsSingleWord(HB_SCRIPT_COMMON));
    EXPECT_FALSE(TextUtil::scriptIsSingleWord(HB_SCRIPT_LATIN));
}

// The classes overlap: the ideographic space 0x3000 is both a single word and blank, and 0xFF01 is
// both a single word and a symbol. 0x2E7F and 0x2E80 lie on either side of a lower limit.
TEST(TextUtil, CharacterClasses) {
    const struct {
        uint32_t c;
        bool singleWord, singleSymbol, blank;
    } cases[] = {
        {0x4E2D, true, false, false}, {0x2E7F, false, false, false}, {0x2E80, true, false, false},
        {0xFF01, true, true, false},  {0xFF5F, false, false, false}, {0x3000, true, false, true},
        {' ', false, false, true},    {'\t', false, false, true},    {0x3134F, true, false, false},
        {'a', false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextUtil::isSingleWord(c.c), c.singleWord) << std::hex << c.c;
        EXPECT_EQ(TextUtil::isSingleSymbol(c.c), c.singleSymbol) << std::hex << c.c;
        EXPECT_EQ(TextUtil::IsBlankCharacter(c.c), c.blank) << std::hex << c.c;
    }
    EXPECT_TRUE(TextUtil::isDigital('0'));
    EXPECT_FALSE(TextUtil::isDigital('a'));
}

// isEmoji judges the whole sequence, not its first code point: 0x1F600 followed by letters is no
// emoji, and a keycap needs 0xFE0F between the digit and 0x20E3.
TEST(TextUtil, EmojiAndSymbols) {
    using S = std::vector<uint32_t>;
    const struct {
        S s;
        bool emoji;
    } cases[] = {
        {{0x1F600}, true},
        {{'A'}, false},
        {{0xA9}, true},
        {{0x1F44D, 0x1F3FD}, true},                           // skin tone
        {{0x1F1E8, 0x1F1F3}, true},                           // flag
        {{0x1F1E8}, true},                                    // one regional indicator
        {{'1', 0xFE0F, 0x20E3}, true},                        // keycap
        {{'1', 0x20E3}, false},                               // keycap without selector
        {{0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}, true},  // family
        {{0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F}, true},
        {{0x1F468, 0x200D, 0x1F469}, true},
        {{0x1F468, 0x1F3FB, 0x200D, 0x1F469}, true},
        {{'a', 0x200D, 0x1F469}, false},
        {{}, false},
        {{0x1F600, 'a', 'b', 'c'}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(TextUtil::isEmoji(c.s), c.emoji) << std::hex << c.s[0];

    const std::pair<uint32_t, bool> symbols[] = {
        {'#', true},     {'A', false},   {0x2009, true}, {0x2013, false},  {'*', true},
        {0x1F600, true}, {0xFE0F, true}, {0x303D, true}, {0x1FB00, false},
    };
    for (const auto& s : symbols) EXPECT_EQ(TextUtil::isSymbols(s.first), s.second) << s.first;
    // The basic set counts 1560 code points.
    int count = 0;
    // Walks the first two Unicode planes, 0 to 0x1FFFF. The total shows an entry added or lost,
    // but not one exchanged for another.
    for (uint32_t c = 0; c < 0x20000; ++c) count += TextUtil::isBasicEmoji(c) ? 1 : 0;
    EXPECT_EQ(count, 1560);
}

// A break ends a line rather than opening one: a trailing break adds no line, a lone break gives
// one empty line and empty text gives none. With truncation on, the limit counts characters over
// all lines, not bytes or breaks: "a\nbcdef" with 3 keeps "a" and "bc". A limit of 0 still keeps
// one character.
TEST(TextModel, ContentSplitting) {
    const struct {
        std::string content;
        bool truncate;
        uint32_t maxCount;
        std::vector<std::string> lines;
    } cases[] = {
        {"ab\n\ncd\n", false, 0, {"ab", "", "cd"}},
        {"a\r\nb", false, 0, {"a", "b"}},
        {"a\tb", false, 0, {"a b"}},
        {"abcdef", true, 3, {"abc"}},
        {"a\nbcdef", true, 3, {"a", "bc"}},
        {"abc", true, 0, {"a"}},
        {"\xE4\xB8\xAD\xE6\x96\x87x", true, 2, {"\xE4\xB8\xAD\xE6\x96\x87"}},
        {"", false, 0, {}},
        {"\n", false, 0, {""}},
    };
    for (const auto& c : cases) {
        Text text(c.content, nullptr, 20, c.truncate, c.maxCount, false, false, 24, false, 0,
                  false);
        EXPECT_EQ(text.getLines(), c.lines) << c.content;
    }
}

TEST(TextModel, FirstCharacterFaceAndBoldItalicBox) {
    Text text("a", nullptr, 20, false, 0, false, false, 24, false, 0, false);
    EXPECT_EQ(text.getFirstCharacterFace(), nullptr);

    Character c;
    c.glyphBox = RectT<float>(0, -10, 8, 10);
    // Bold grows the box by 2.66 on each side: the width is 8 + 2 * 2.66 = 13.32 and the height 10
    // + 5.32 = 15.32.
    const RectT<float> bold = c.getBoundingBoxWithBoldAndItalic(100, true, false);
    EXPECT_NEAR(bold.x, -2.66f, 1e-4);
    EXPECT_NEAR(bold.y, -12.66f, 1e-4);
    EXPECT_NEAR(bold.width, 13.32f, 1e-4);
    EXPECT_NEAR(bold.height, 15.32f, 1e-4);
    // Italic moves only the right edge, taking the width from 8 to 10.
    const RectT<float> italic = c.getBoundingBoxWithBoldAndItalic(100, false, true);
    EXPECT_FLOAT_EQ(italic.x, 0);
    EXPECT_FLOAT_EQ(italic.y, -10);
    EXPECT_FLOAT_EQ(italic.width, 10);
    EXPECT_FLOAT_EQ(italic.height, 10);
}

// Scaling changes the size but not the position, and fractions are cut off: 101 * 0.5 = 50.5 gives
// 50 and 51 * 0.5 = 25.5 gives 25. The corners build on the cut sizes: 10 + 50 = 60 and 20 + 25 =
// 45.
TEST(TextModel, BoxCorners) {
    TextBox box(10, 20, 101, 51, true);
    box.setScale(0.5f);
    EXPECT_EQ(box.getBoxWidth(), 50);
    EXPECT_EQ(box.getBoxHeight(), 25);
    EXPECT_EQ(box.getRightTopPosition(), Vec2i(60, 20));
    EXPECT_EQ(box.getLeftBottomPosition(), Vec2i(10, 45));
    EXPECT_EQ(box.leftBottom, Vec2i(10, 45));
}
