/*
 * Decodes UTF-8, classifies code points and scripts, and turns FreeType outlines into paths. The
 * table tests share one binary search, and the emoji sequence tests build on them for whole lists
 * of code points. The tests on script tags expect the lower-case form that scriptLongText returns.
 * The outline callbacks share a vector of paths passed as the user pointer: AddContour starts a
 * path there and the others extend the last one, so a contour must come first.
 */
#include "Render/Text/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

namespace {

// Both ends belong to the range; a single code point has first equal to last.
struct CodeRange {
    uint32_t first;
    uint32_t last;
};

bool inRanges(const CodeRange* begin, const CodeRange* end, uint32_t c) {
    // Ranges are sorted and disjoint: find the first range whose end is not below c.
    const CodeRange* it =
        std::lower_bound(begin, end, c, [](const CodeRange& r, uint32_t v) { return r.last < v; });
    // The range found may still begin above c. For 0x00AA the search stops at 0x00AE, whose start
    // is too high, so the answer is false; past the last range there is nothing to compare.
    return it != end && it->first <= c;
}

// The basic emoji code points: 110 ranges, 1560 code points.
const CodeRange kBasicEmoji[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},
    {0x2122, 0x2122},   {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},
    {0x231A, 0x231B},   {0x2328, 0x2328},   {0x23CF, 0x23CF},   {0x23E9, 0x23F3},
    {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},   {0x25B6, 0x25B6},
    {0x25C0, 0x25C0},   {0x25FB, 0x25FE},   {0x2600, 0x2604},   {0x260E, 0x260E},
    {0x2611, 0x2611},   {0x2614, 0x2615},   {0x2618, 0x2618},   {0x261D, 0x261D},
    {0x2620, 0x2620},   {0x2622, 0x2623},   {0x2626, 0x2626},   {0x262A, 0x262A},
    {0x262E, 0x262F},   {0x2638, 0x263A},   {0x2640, 0x2640},   {0x2642, 0x2642},
    {0x2648, 0x2653},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666},
    {0x2668, 0x2668},   {0x267B, 0x267B},   {0x267E, 0x267F},   {0x2692, 0x2699},
    {0x269B, 0x26A1},   {0x26A7, 0x26A7},   {0x26AA, 0x26AB},   {0x26B0, 0x26B1},
    {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26C8, 0x26C8},   {0x26CE, 0x26CF},
    {0x26D1, 0x26D1},   {0x26D3, 0x26D4},   {0x26E9, 0x26FA},   {0x26FD, 0x26FD},
    {0x2702, 0x2702},   {0x2705, 0x2705},   {0x2708, 0x270F},   {0x2712, 0x2712},
    {0x2714, 0x2714},   {0x2716, 0x2716},   {0x271D, 0x271D},   {0x2721, 0x2721},
    {0x2728, 0x2728},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},
    {0x2763, 0x2764},   {0x2795, 0x2797},   {0x27A1, 0x27A1},   {0x27B0, 0x27B0},
    {0x27BF, 0x27BF},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F1E6, 0x1F202}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F}, {0x1F232, 0x1F23A},
    {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CB, 0x1F6D7},
    {0x1F6DC, 0x1F6E5}, {0x1F6E9, 0x1F6E9}, {0x1F6EB, 0x1F6EC}, {0x1F6F0, 0x1F6F0},
    {0x1F6F3, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F9FF},
    {0x1FA70, 0x1FA7C}, {0x1FA80, 0x1FA88}, {0x1FA90, 0x1FAC5}, {0x1FACE, 0x1FADB},
    {0x1FAE0, 0x1FAE8}, {0x1FAF0, 0x1FAF8},
};

// Must stay sorted and disjoint for inRanges. Overlap with kBasicEmoji does no harm, since
// isSymbols accepts a match in either table. 0xD800 to 0xF8FF takes in the surrogates and the
// private use area.
const CodeRange kSymbolRanges[] = {
    {0x2000, 0x200F}, {0x2028, 0x202F}, {0x2065, 0x206F}, {0x2100, 0x214F},
    {0x2300, 0x23FF}, {0x2600, 0x27BF}, {0x2900, 0x297F}, {0x2B00, 0x2BFF},
    {0x3200, 0x32FF}, {0xD800, 0xF8FF}, {0xFE00, 0xFE0F}, {0x1F100, 0x1FAFF},
};

// Contains all the ranges of kSingleSymbol, so whatever isSingleSymbol accepts is a single word
// too; a range added there needs adding here to keep that true.
const CodeRange kSingleWord[] = {
    {0x2E80, 0x9FFF}, {0xA700, 0xD7FF}, {0xF900, 0xFAFF},   {0xFE10, 0xFE18},   {0xFE30, 0xFE6B},
    {0xFF01, 0xFF5E}, {0xFFE1, 0xFFE5}, {0x20000, 0x2FA1F}, {0x30000, 0x3134F},
};

const CodeRange kSingleSymbol[] = {
    {0xFE10, 0xFE18}, {0xFE30, 0xFE6B}, {0xFF01, 0xFF5E}, {0xFFE1, 0xFFE5}};

// The 26 indicator letters; two in a row form a flag.
bool isRegionalIndicator(uint32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

constexpr uint32_t kZeroWidthJoiner = 0x200D;

std::vector<std::shared_ptr<PLPath>>* pathsOf(void* user) {
    return static_cast<std::vector<std::shared_ptr<PLPath>>*>(user);
}

// Reads coordinates as 26.6 fixed point, 64 units to a pixel: 96 becomes 1.5. The direction of y
// is kept as FreeType gives it.
Vec2T<double> pixels(const FT_Vector* v) { return Vec2T<double>(v->x / 64.0, v->y / 64.0); }

}  // namespace

// Decodes the one code point at text and sets byteLength to the bytes it took. On failure
// byteLength stays 0: null gives 0xFFFFFFFF, a bad lead or continuation byte 0xFFFD. A caller
// stepping by byteLength must therefore handle 0 itself or it will not advance. An empty text is
// no failure: it gives code 0 with length 1, so the end has to be tested for separately.
uint32_t TextUtil::Utf8ToUtf32(const char* text, int32_t& byteLength) {
    byteLength = 0;
    if (text == nullptr) return 0xFFFFFFFFu;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[0];
    int32_t length;
    uint32_t code;
    if (lead < 0x80) {
        byteLength = 1;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
        length = 5;
        code = lead & 0x03;
    } else {
        return 0xFFFD;
    }
    // Each continuation byte is checked before the next is read: the zero that ends the text is
    // no continuation byte, so a cut sequence stops there.
    for (int32_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return 0xFFFD;
        // Each continuation byte adds six bits at the low end. For E4 BD A0 the code goes from 0x4
        // to 0x13D to 0x4F60.
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    byteLength = length;
    return code;
}

// Three steps give the tag: fixed answers for a few scripts, then the lower-cased ISO 15924 code
// for those in the list, and "DFLT" for the rest, HB_SCRIPT_COMMON among them. A script missing
// from the list gets "DFLT" even if HarfBuzz knows it.
std::string TextUtil::scriptLongText(hb_script_t script) {
    switch (script) {
        case HB_SCRIPT_INVALID:
            return "inva";
        // These answers differ from the ISO codes, which would give "hira", "laoo" and "yiii".
        // Hiragana shares "kana" with katakana, and the short names are padded with spaces to four
        // characters.
        case HB_SCRIPT_HIRAGANA:
            return "kana";
        case HB_SCRIPT_LAO:
            return "lao ";
        case HB_SCRIPT_YI:
            return "yi  ";
        default:
            break;
    }
    static const hb_script_t kMapped[] = {
        HB_SCRIPT_ARABIC,
        HB_SCRIPT_ARMENIAN,
        HB_SCRIPT_AVESTAN,
        HB_SCRIPT_BALINESE,
        HB_SCRIPT_BATAK,
        HB_SCRIPT_BENGALI,
        HB_SCRIPT_BRAHMI,
        HB_SCRIPT_BUGINESE,
        HB_SCRIPT_BUHID,
        HB_SCRIPT_CHAKMA,
        HB_SCRIPT_CANADIAN_SYLLABICS,
        HB_SCRIPT_CHAM,
        HB_SCRIPT_CHEROKEE,
        HB_SCRIPT_COPTIC,
        HB_SCRIPT_CYPRIOT,
        HB_SCRIPT_CYRILLIC,
        HB_SCRIPT_DEVANAGARI,
        HB_SCRIPT_ELYMAIC,
        HB_SCRIPT_ETHIOPIC,
        HB_SCRIPT_GEORGIAN,
        HB_SCRIPT_GLAGOLITIC,
        HB_SCRIPT_GOTHIC,
        HB_SCRIPT_GREEK,
        HB_SCRIPT_GUJARATI,
        HB_SCRIPT_GURMUKHI,
        HB_SCRIPT_HANGUL,
        HB_SCRIPT_HAN,
        HB_SCRIPT_HANUNOO,
        HB_SCRIPT_HEBREW,
        HB_SCRIPT_OLD_ITALIC,
        HB_SCRIPT_JAVANESE,
        HB_SCRIPT_KAYAH_LI,
        HB_SCRIPT_KATAKANA,
        HB_SCRIPT_KHAROSHTHI,
        HB_SCRIPT_KHMER,
        HB_SCRIPT_KANNADA,
        HB_SCRIPT_KAITHI,
        HB_SCRIPT_TAI_THAM,
        HB_SCRIPT_LATIN,
        HB_SCRIPT_LEPCHA,
        HB_SCRIPT_LIMBU,
        HB_SCRIPT_LINEAR_B,
        HB_SCRIPT_LISU,
        HB_SCRIPT_MANICHAEAN,
        HB_SCRIPT_MALAYALAM,
        HB_SCRIPT_MONGOLIAN,
        HB_SCRIPT_MEETEI_MAYEK,
        HB_SCRIPT_MYANMAR,
        HB_SCRIPT_OLD_NORTH_ARABIAN,
        HB_SCRIPT_NABATAEAN,
        HB_SCRIPT_OGHAM,
        HB_SCRIPT_OL_CHIKI,
        HB_SCRIPT_ORIYA,
        HB_SCRIPT_OSMANYA,
        HB_SCRIPT_PHAGS_PA,
        HB_SCRIPT_PHOENICIAN,
        HB_SCRIPT_REJANG,
        HB_SCRIPT_HANIFI_ROHINGYA,
        HB_SCRIPT_RUNIC,
        HB_SCRIPT_SAURASHTRA,
        HB_SCRIPT_SHAVIAN,
        HB_SCRIPT_SHARADA,
        HB_SCRIPT_SINHALA,
        HB_SCRIPT_SOGDIAN,
        HB_SCRIPT_SORA_SOMPENG,
        HB_SCRIPT_SUNDANESE,
        HB_SCRIPT_SYLOTI_NAGRI,
        HB_SCRIPT_SYRIAC,
        HB_SCRIPT_TAGBANWA,
        HB_SCRIPT_TAKRI,
        HB_SCRIPT_TAI_LE,
        HB_SCRIPT_NEW_TAI_LUE,
        HB_SCRIPT_TAMIL,
        HB_SCRIPT_TAI_VIET,
        HB_SCRIPT_TELUGU,
        HB_SCRIPT_TIFINAGH,
        HB_SCRIPT_TAGALOG,
        HB_SCRIPT_THAANA,
        HB_SCRIPT_THAI,
        HB_SCRIPT_TIBETAN,
    };
    if (std::find(std::begin(kMapped), std::end(kMapped), script) == std::end(kMapped))
        return "DFLT";
    char tag[5];
    // hb_tag_to_string writes four characters and no terminator, hence the fifth byte set
    // afterwards. Arabic comes out as "Arab" and leaves as "arab".
    hb_tag_to_string(hb_script_to_iso15924_tag(script), tag);
    tag[4] = 0;
    for (char* c = tag; *c; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return tag;
}

bool TextUtil::useFallbackShaper(const std::string& scriptTag) { return scriptTag == "thai"; }

// The comparison is case-sensitive: "arab" matches, the ISO spelling "Arab" does not.
bool TextUtil::scriptIsLigature(const std::string& scriptTag) {
    return scriptTag == "arab" || scriptTag == "syrc";
}

// The common script is included, so characters shared between scripts, such as spaces and ASCII
// digits, count here as well.
bool TextUtil::scriptIsSingleWord(hb_script_t script) {
    return script == HB_SCRIPT_HANGUL || script == HB_SCRIPT_HAN || script == HB_SCRIPT_HIRAGANA ||
           script == HB_SCRIPT_KATAKANA || script == HB_SCRIPT_COMMON;
}

bool TextUtil::isSingleWord(uint32_t c) {
    return inRanges(std::begin(kSingleWord), std::end(kSingleWord), c);
}

bool TextUtil::isSingleSymbol(uint32_t c) {
    return inRanges(std::begin(kSingleSymbol), std::end(kSingleSymbol), c);
}

bool TextUtil::isBasicEmoji(uint32_t c) {
    return inRanges(std::begin(kBasicEmoji), std::end(kBasicEmoji), c);
}

// The five skin tones, and the variation selectors that ask for text (0xFE0E) or emoji (0xFE0F)
// display.
bool TextUtil::isModifier(uint32_t c) {
    return (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0xFE0E || c == 0xFE0F;
}

bool TextUtil::isSymbols(uint32_t c) {
    if (isBasicEmoji(c) || inRanges(std::begin(kSymbolRanges), std::end(kSymbolRanges), c))
        return true;
    // Of these, only '#', '*' and 0x205F add anything to the tables above; the others are in
    // kBasicEmoji already. Digits are not symbols here, although they can start a keycap.
    return c == '#' || c == '*' || c == 0x00A9 || c == 0x00AE || c == 0x203C || c == 0x2049 ||
           c == 0x205F || c == 0x303D;
}

// The length picks the rule, so the list must hold exactly one candidate sequence; an empty list
// is no emoji.
bool TextUtil::isEmojiCharacter(const std::vector<uint32_t>& s) {
    switch (s.size()) {
        case 1:
            return isBasicEmoji(s[0]);
        case 2:
            // Either an emoji with a modifier, such as 0x2764 0xFE0F, or a flag made of two
            // regional indicators.
            return (isBasicEmoji(s[0]) && isModifier(s[1])) ||
                   (isRegionalIndicator(s[0]) && isRegionalIndicator(s[1]));
        case 3:
            // A keycap sequence, such as '1' 0xFE0F 0x20E3.
            return (s[0] == '#' || (s[0] >= 0x2A && s[0] <= 0x39)) && isModifier(s[1]) &&
                   s[2] == 0x20E3;
        case 7:
            // A flag spelled with tag characters: black flag, five tags, cancel tag. Only the two
            // ends are compared; the five in between are not looked at.
            return s[0] == 0x1F3F4 && s[6] == 0xE007F;
        default:
            return false;
    }
}

bool TextUtil::isEmojiZWJCharacter(const std::vector<uint32_t>& s) {
    const size_t n = s.size();
    if (n < 3) return false;
    if (n == 3) return isBasicEmoji(s[0]) && s[1] == kZeroWidthJoiner && isBasicEmoji(s[2]);
    if (n == 4) {
        // The modifier may belong to either emoji: it comes last, or directly before the joiner as
        // in 0x2764 0xFE0F 0x200D 0x1F525.
        return (isBasicEmoji(s[0]) && s[1] == kZeroWidthJoiner && isBasicEmoji(s[2]) &&
                isModifier(s[3])) ||
               (isBasicEmoji(s[0]) && isModifier(s[1]) && s[2] == kZeroWidthJoiner &&
                isBasicEmoji(s[3]));
    }
    // From five code points on, only the first is tested. No joiner is looked for, so true does
    // not prove that the sequence has one.
    return isBasicEmoji(s[0]);
}

// Gives each contour a path of its own, so a letter with a hole, such as "o", yields two. Like the
// callbacks below it returns 0 even without a target, because FreeType's outline walk stops at any
// other value.
int TextUtil::AddContour(const FT_Vector* to, void* user) {
    auto* paths = pathsOf(user);
    if (paths == nullptr) return 0;
    auto path = std::make_shared<PLPath>();
    path->moveTo(pixels(to));
    paths->push_back(std::move(path));
    return 0;
}

int TextUtil::AddLinear(const FT_Vector* to, void* user) {
    auto* paths = pathsOf(user);
    // Before the first contour there is no path to extend, and back() on an empty vector is
    // undefined, so the segment is dropped.
    if (paths == nullptr || paths->empty()) return 0;
    paths->back()->lineTo(pixels(to));
    return 0;
}

int TextUtil::AddQuad(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* paths = pathsOf(user);
    if (paths == nullptr || paths->empty()) return 0;
    paths->back()->quadTo(pixels(control), pixels(to));
    return 0;
}

int TextUtil::AddCubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to,
                       void* user) {
    auto* paths = pathsOf(user);
    if (paths == nullptr || paths->empty()) return 0;
    // Control points come first and the end point last, in FreeType's order; the curve starts
    // where the previous segment ended.
    paths->back()->cubicTo(pixels(control1), pixels(control2), pixels(to));
    return 0;
}

}  // namespace Tolvane::Core
