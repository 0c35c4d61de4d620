#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Packs/AESECB.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

struct Freed {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char, Freed>;

Bytes encrypt(const Bytes& plain, const Bytes& key) {
    size_t size = 0;
    Buffer out(AES_ECB_PKCS5Padding_Encrypt(plain.data(), plain.size(), key.data(), &size));
    return out ? Bytes(out.get(), out.get() + size) : Bytes();
}

// The raw AES-128 encryption of one block: the first block of its padded encryption.
Bytes encryptBlock(const Bytes& block, const Bytes& key) {
    Bytes out = encrypt(block, key);
    out.resize(16);
    return out;
}

// FIPS-197 appendices B and C.1.
TEST(AESECB, KnownAnswerBlocks) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encryptBlock(fromHex(c.plain), fromHex(c.key)), fromHex(c.cipher)) << c.plain;
    }
}

// The padded length is the length rounded up to the next multiple of 16, a whole block more at
// a multiple; the padding bytes hold their count.
TEST(AESECB, PaddingLengthsAndRoundTrip) {
    const Bytes key = fromHex("000102030405060708090a0b0c0d0e0f");
    const struct {
        size_t length;
        size_t padded;
    } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}, {1000, 1008}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Bytes plain(c.length);
        for (size_t i = 0; i < c.length; ++i) plain[i] = static_cast<unsigned char>(i * 7 + 1);
        const Bytes cipher = encrypt(plain, key);
        ASSERT_EQ(cipher.size(), c.padded);

        // The last block is the encryption of the plain tail followed by the padding bytes.
        const size_t tail = c.length % 16;
        Bytes lastPlain(plain.end() - tail, plain.end());
        lastPlain.resize(16, static_cast<unsigned char>(16 - tail));
        EXPECT_EQ(Bytes(cipher.end() - 16, cipher.end()), encryptBlock(lastPlain, key));

        size_t plainSize = 12345;
        Buffer back(
            AES_ECB_PKCS5Padding_Decrypt_Ex(cipher.data(), cipher.size(), key.data(), &plainSize));
        ASSERT_TRUE(back);
        EXPECT_EQ(plainSize, c.length);
        Bytes expected = plain;
        expected.resize(c.padded, 0);  // zeros where the padding was
        EXPECT_EQ(Bytes(back.get(), back.get() + c.padded), expected);

        Buffer again(AES_ECB_PKCS5Padding_Decrypt(cipher.data(), cipher.size(), key.data()));
        ASSERT_TRUE(again);
        EXPECT_EQ(std::memcmp(again.get(), back.get(), c.padded), 0);
    }
}

// Cipher text that cannot be a padded encryption is refused instead of being read past.
TEST(AESECB, RefusesMalformedCipherText) {
    const Bytes key(16, 0x42);
    Bytes lastZero(16, 3);
    lastZero[15] = 0;
    Bytes lastSeventeen(16, 3);
    lastSeventeen[15] = 17;
    Bytes lastMax(16, 3);
    lastMax[15] = 255;
    const Bytes seventeen(17, 0), fifteen(15, 0);

    const struct {
        const char* what;
        Bytes cipher;
    } cases[] = {
        {"empty", Bytes()},
        {"15 bytes", fifteen},
        {"17 bytes", seventeen},
        {"padding byte 0", encryptBlock(lastZero, key)},
        {"padding byte 17", encryptBlock(lastSeventeen, key)},
        {"padding byte 255", encryptBlock(lastMax, key)},
    };
    for (const auto& c : cases) {
        size_t plainSize = 99;
        Buffer out(AES_ECB_PKCS5Padding_Decrypt_Ex(c.cipher.empty() ? key.data() : c.cipher.data(),
                                                   c.cipher.size(), key.data(), &plainSize));
        EXPECT_FALSE(out) << c.what;
        EXPECT_EQ(plainSize, 0u) << c.what;
    }

    // A whole block of padding (16) is the largest valid one and leaves nothing.
    Bytes allPadding(16, 16);
    const Bytes block = encryptBlock(allPadding, key);
    size_t plainSize = 99;
    Buffer out(AES_ECB_PKCS5Padding_Decrypt_Ex(block.data(), block.size(), key.data(), &plainSize));
    ASSERT_TRUE(out);
    EXPECT_EQ(plainSize, 0u);
}

}  // namespace
