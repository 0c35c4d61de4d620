// String conversions shared by the engine. Inputs are never changed; conversions that fail give
// an empty result.
#pragma once

#include <string>
#include <vector>

class StringUtil {
public:
    // Every "\r\n", then every remaining "\r", becomes "\n".
    static std::string formatNewLine(const std::string& text);

    // Byte-wise case mapping of the current C locale.
    static std::string strToLower(const std::string& text);
    static std::string strToUpper(const std::string& text);

    // UTF-8 <-> wide text (32-bit code points up to U+10FFFF). Invalid input (bad or overlong
    // sequences, surrogates, values past U+10FFFF) gives an empty result and writes the reason
    // to standard error.
    static std::string UnicodeToUTF8(const std::wstring& text);
    static std::wstring UTF8ToUnicode(const std::string& text);
    // Appends the UTF-8 bytes of one valid code point (not a surrogate, at most U+10FFFF).
    static void appendUTF8(char32_t codePoint, std::string& out);

    // Wide text <-> the multibyte encoding of the current C locale; text that cannot be
    // converted gives an empty result.
    static std::string UnicodeToANSI(const std::wstring& text);
    static std::wstring ANSIToUnicode(const std::string& text);
    static std::string UTF8ToANSI(const std::string& text);
    static std::string ANSIToUTF8(const std::string& text);

    // Pieces between delimiters, read like lines: "a,b,,c" gives a, b, "", c; a trailing
    // delimiter adds no empty last piece; an empty text gives no pieces.
    static std::vector<std::string> split(const std::string& text, char delimiter);
};
