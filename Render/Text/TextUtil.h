// Character tests and helpers of the text engine: UTF-8 decoding, the script of a HarfBuzz run
// as an OpenType tag, which characters form words of their own, which code point sequences are
// emoji and symbols, and the outline callbacks that turn a FreeType outline into paths.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <hb.h>

typedef struct FT_Vector_ FT_Vector;

namespace Tolvane::Core {

class PLPath;

class TextUtil {
public:
    // Decodes the UTF-8 character at text. Lead byte 0xxxxxxx one byte, 110xxxxx two,
    // 1110xxxx three, 11110xxx four, 111110xx five. A continuation byte that is not 10xxxxxx
    // (the terminating zero among them) ends the sequence short: length 0 and U+FFFD, so
    // decoding never reads past the end of a zero-terminated text. Any other lead byte gives
    // length 0 and U+FFFD; a null pointer length 0 and 0xFFFFFFFF.
    static uint32_t Utf8ToUtf32(const char* text, int32_t& byteLength);

    // The OpenType script tag of a HarfBuzz script: "latn", "hani", "kana" for Hiragana,
    // "lao ", "yi  "; "inva" for the invalid script; "DFLT" for Common, Inherited and the rest.
    static std::string scriptLongText(hb_script_t script);
    static bool useFallbackShaper(const std::string& scriptTag);  // "thai"
    static bool scriptIsLigature(const std::string& scriptTag);   // "arab", "syrc"
    static bool scriptIsSingleWord(hb_script_t script);           // Hang, Hani, Hira, Kana, Zyyy
    // Ideographs, kana, Hangul and full-width forms: each is a word of its own.
    static bool isSingleWord(uint32_t c);
    static bool isSingleSymbol(uint32_t c);
    static bool isDigital(uint32_t c) { return c >= '0' && c <= '9'; }
    static bool IsBlankCharacter(uint32_t c) { return c == '\t' || c == ' ' || c == 0x3000; }
    static bool IsBlankCharacter(char c) { return c == '\t' || c == ' '; }

    // Emoji and symbols.
    static bool isBasicEmoji(uint32_t c);
    static bool isModifier(uint32_t c);  // skin tones and variation selectors
    static bool isSymbols(uint32_t c);
    static bool isEmojiCharacter(const std::vector<uint32_t>& s);
    static bool isEmojiZWJCharacter(const std::vector<uint32_t>& s);
    static bool isEmoji(const std::vector<uint32_t>& s) {
        return isEmojiCharacter(s) || isEmojiZWJCharacter(s);
    }

    // FreeType outline callbacks (shift 0, delta 0). user is a
    // std::vector<std::shared_ptr<PLPath>>*; coordinates are 26.6 values divided by 64.
    static int AddContour(const FT_Vector* to, void* user);
    static int AddLinear(const FT_Vector* to, void* user);
    static int AddQuad(const FT_Vector* control, const FT_Vector* to, void* user);
    static int AddCubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to,
                        void* user);
};

}  // namespace Tolvane::Core
