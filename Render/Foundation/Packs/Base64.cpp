/*
 * Converts between bytes and Base64 text by packing groups into a 32-bit integer and shifting the
 * pieces out. Encoding turns three bytes into four sextets looked up in the alphabet, and decoding
 * reverses this through a table derived from that same alphabet. Both write straight into the
 * caller's buffer without checking its capacity, and end successful output with a zero byte that
 * the returned count leaves out.
 */
#include "Render/Foundation/Packs/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char base64en[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Sextets run from 0 to 63, so 255 cannot be mistaken for a decoded value.
constexpr unsigned char kNotInAlphabet = 255;
constexpr char kPad = '=';

constexpr std::array<unsigned char, 256> makeDecodeTable() {
    std::array<unsigned char, 256> table{};
    for (auto& value : table) value = kNotInAlphabet;
    for (unsigned char i = 0; i < 64; ++i) table[static_cast<unsigned char>(base64en[i])] = i;
    return table;
}

constexpr std::array<unsigned char, 256> base64de = makeDecodeTable();

}  // namespace

size_t base64_encode(const unsigned char* in, size_t length, char* out) {
    size_t written = 0;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // The first byte goes highest: "Man" is 0x4D616E, which splits into 19, 22, 5, 46 and
        // gives "TWFu".
        const uint32_t triple = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        out[written++] = base64en[(triple >> 18) & 0x3F];
        out[written++] = base64en[(triple >> 12) & 0x3F];
        out[written++] = base64en[(triple >> 6) & 0x3F];
        out[written++] = base64en[triple & 0x3F];
    }
    const size_t rest = length - i;
    if (rest > 0) {
        // Missing bytes count as zero bits, so a lone "M" gives sextets 19 and 16 and is written
        // as "TQ==".
        const uint32_t triple =
            (uint32_t(in[i]) << 16) | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
        out[written++] = base64en[(triple >> 18) & 0x3F];
        out[written++] = base64en[(triple >> 12) & 0x3F];
        out[written++] = rest == 2 ? base64en[(triple >> 6) & 0x3F] : kPad;
        out[written++] = kPad;
    }
    out[written] = '\0';
    return written;
}

size_t base64_decode(const char* in, size_t length, unsigned char* out) {
    if (length % 4 != 0) return 0;
    size_t written = 0;
    uint32_t bits = 0;  // the sextets of the current group of four characters
    size_t inGroup = 0;
    for (size_t i = 0; i < length && in[i] != kPad; ++i) {
        const unsigned char value = base64de[static_cast<unsigned char>(in[i])];
        // Groups before the bad character may already have been written to out, so its content
        // means nothing after this return.
        if (value == kNotInAlphabet) return 0;
        bits = (bits << 6) | value;
        if (++inGroup == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            inGroup = 0;
        }
    }
    // A group cut short by '=': two characters carry one byte, three carry two.
    if (inGroup == 2) {
        // Twelve bits are held and the low four are filler: "TQ==" gives 1232, and 1232 >> 4 = 77,
        // "M".
        out[written++] = static_cast<unsigned char>(bits >> 4);
    } else if (inGroup == 3) {
        // Eighteen bits are held and the low two are filler, so the bytes start at bits 10 and 2:
        // "TWE=" gives "Ma".
        out[written++] = static_cast<unsigned char>(bits >> 10);
        out[written++] = static_cast<unsigned char>(bits >> 2);
    }
    out[written] = 0;
    return written;
}
