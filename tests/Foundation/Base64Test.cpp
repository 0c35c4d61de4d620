/*
 * Runs a Base64 encoder and decoder against known pairs, round trips of binary data and malformed
 * text. Both functions write into buffers supplied by the caller and return a length, so the two
 * helpers size the buffers, check the terminating zero and return strings for comparison. A
 * decoded length of 0 stands for refused input as well as for empty input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render/Foundation/Packs/Base64.h"

namespace {

std::string encode(const std::string& bytes) {
    // Each started group of three bytes gives four characters, plus one for the terminator: one
    // byte needs 4 * 1 + 1 = 5. The '#' fill makes a missing terminator visible.
    std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1, '#');
    const size_t n = base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size(), out.data());
    EXPECT_EQ(out[n], '\0');
    return std::string(out.data(), n);
}

// Decodes into a buffer of exactly the documented size, so an overrun shows under ASan.
std::string decode(const std::string& text, size_t* count = nullptr) {
    std::vector<unsigned char> out(3 * text.size() / 4 + 1, '#');
    const size_t n = base64_decode(text.data(), text.size(), out.data());
    if (count) *count = n;
    // The terminator is checked for non-empty results only; after a refusal nothing is assumed
    // about the buffer.
    if (n > 0) {
        EXPECT_EQ(out[n], 0);
    }
    return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

// RFC 4648 section 10.
TEST(Base64, KnownAnswersBothWays) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.bytes), c.text);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(255 - i));
    // 254 leaves two bytes over and ends in one '=', 255 divides by three and has no padding, and
    // 256 leaves one byte and ends in two.
    for (size_t length : {254u, 255u, 256u}) {  // the three tail shapes
        const std::string part = bytes.substr(0, length);
        const std::string text = encode(part);
        EXPECT_EQ(text.size(), 4 * ((length + 2) / 3));
        EXPECT_EQ(decode(text), part);
    }
}

TEST(Base64, InvalidTextGivesNothing) {
    // The cases are a length that is not a multiple of four, a foreign character, a space, bytes
    // above 127, which are negative where char is signed, and the URL-safe alphabet.
    for (const char* text : {"Zg=", "Zm9vY", "Zm9*", "Zm 9", "Zm9v\xC3\xA9==", "-_AA"}) {
        size_t count = 99;
        decode(text, &count);
        EXPECT_EQ(count, 0u) << text;
    }
    // Decoding stops at the first '=': what follows is not looked at.
    EXPECT_EQ(decode("Zg==*!*!"), "f");
    EXPECT_EQ(decode("QUJD"), "ABC");
}

}  // namespace
