/*
 * Converts text between UTF-8, wide strings and the multibyte encoding of the current C locale,
 * and offers small helpers for line ends, letter case and splitting. The wide string is the hub:
 * UTF-8 and the locale encoding reach each other only through it. A conversion that meets bad
 * input gives up the whole text and returns an empty string, so callers cannot tell failure from
 * empty input by the result alone.
 */
#include "Render/Foundation/StringUtil.h"

#include <cctype>
#include <cstdio>
#include <cwchar>
#include <sstream>

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void reportConversionError(const char* what) { std::fprintf(stderr, "%s\n", what); }

}  // namespace

std::string StringUtil::formatNewLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            // Skips the line feed of a CR LF pair so that it counts as one break: "a\r\nb\rc"
            // becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string StringUtil::strToLower(const std::string& text) {
    std::string out(text);
    // The cast matters because std::tolower is undefined for negative values other than EOF, which
    // bytes above 0x7F are where char is signed.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

std::string StringUtil::strToUpper(const std::string& text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

std::string StringUtil::UnicodeToUTF8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const auto c = static_cast<char32_t>(wc);
        // Each wchar_t is taken as a complete code point, so surrogate halves are refused, not
        // paired.
        if (c > kMaxCodePoint || isSurrogate(c)) {
            reportConversionError("UnicodeToUTF8: invalid code point");
            return std::string();
        }
        appendUTF8(c, out);
    }
    return out;
}

// Does no checking of its own; UnicodeToUTF8 rules out surrogates and values above 0x10FFFF first.
// As an example, 0x20AC takes the three-byte branch and gives E2 82 AC.
void StringUtil::appendUTF8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::wstring StringUtil::UTF8ToUnicode(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char lead = s[i];
        int extra;
        char32_t c;
        // The smallest code point that needs this sequence length. Anything below it is overlong:
        // C0 80 decodes to 0, less than 0x80, and is refused.
        char32_t minValue;
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, minValue = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, minValue = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, minValue = 0x10000;
        } else {
            reportConversionError("UTF8ToUnicode: invalid lead byte");
            return std::wstring();
        }
        // i + extra is the index of the last byte of the sequence, so this test keeps the loop
        // below inside the text.
        if (i + static_cast<size_t>(extra) >= n) {
            reportConversionError("UTF8ToUnicode: truncated sequence");
            return std::wstring();
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cont = s[i + static_cast<size_t>(k)];
            if ((cont & 0xC0) != 0x80) {
                reportConversionError("UTF8ToUnicode: invalid continuation byte");
                return std::wstring();
            }
            c = (c << 6) | (cont & 0x3F);
        }
        if (c < minValue || c > kMaxCodePoint || isSurrogate(c)) {
            reportConversionError("UTF8ToUnicode: overlong sequence or invalid code point");
            return std::wstring();
        }
        out.push_back(static_cast<wchar_t>(c));
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string StringUtil::UnicodeToANSI(const std::wstring& text) {
    std::mbstate_t state{};
    const wchar_t* src = text.c_str();
    // The first pass has no destination and only measures; the length excludes the terminator. The
    // second starts again from a fresh state and the start of the text, and fills exactly that
    // many bytes. Both stop at the first null character.
    const size_t length = std::wcsrtombs(nullptr, &src, 0, &state);
    if (length == static_cast<size_t>(-1)) return std::string();
    std::string out(length, '\0');
    state = std::mbstate_t{};
    src = text.c_str();
    std::wcsrtombs(&out[0], &src, length, &state);
    return out;
}

std::wstring StringUtil::ANSIToUnicode(const std::string& text) {
    std::mbstate_t state{};
    const char* src = text.c_str();
    const size_t length = std::mbsrtowcs(nullptr, &src, 0, &state);
    if (length == static_cast<size_t>(-1)) return std::wstring();
    std::wstring out(length, L'\0');
    state = std::mbstate_t{};
    src = text.c_str();
    std::mbsrtowcs(&out[0], &src, length, &state);
    return out;
}

std::string StringUtil::UTF8ToANSI(const std::string& text) {
    return UnicodeToANSI(UTF8ToUnicode(text));
}

std::string StringUtil::ANSIToUTF8(const std::string& text) {
    return UnicodeToUTF8(ANSIToUnicode(text));
}

// Empty pieces between delimiters are kept, but a delimiter at the end adds none: "a,,b," split at
// the comma gives "a", "" and "b". Empty text gives no pieces.
std::vector<std::string> StringUtil::split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, delimiter)) pieces.push_back(piece);
    return pieces;
}
