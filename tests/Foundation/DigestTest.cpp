#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Render/Foundation/Packs/MD5.h"

namespace {

// RFC 1321, appendix A.5.
TEST(MD5, KnownAnswers) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MD5(std::string(c.text)).toStr(), c.digest) << '"' << c.text << '"';
    }
    // Bytes after a zero byte count too.
    const std::string withZero("a\0b", 3);
    EXPECT_NE(MD5(withZero).toStr(), MD5(std::string("a")).toStr());
}

TEST(MD5, HexIsLowerCaseHighNibbleFirst) {
    unsigned char bytes[16] = {0x0A, 0xF0, 0x01, 0xFF};
    EXPECT_EQ(MD5::getHexStr(bytes), "0af001ff000000000000000000000000");
}

// A million 'a' spans many 8192-byte blocks and ends mid-block; the digest covers the file from
// its current position, and the file stays open at its end.
TEST(MD5, FileDigestFromCurrentPosition) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string prefix = "skip";
    const std::string million(1000000, 'a');
    std::fwrite(prefix.data(), 1, prefix.size(), file);
    std::fwrite(million.data(), 1, million.size(), file);
    std::fseek(file, static_cast<long>(prefix.size()), SEEK_SET);
    EXPECT_EQ(MD5::getFileMD5(file), "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(std::ftell(file), static_cast<long>(prefix.size() + million.size()));
    // At the end nothing is left: the digest of no bytes.
    EXPECT_EQ(MD5::getFileMD5(file), "d41d8cd98f00b204e9800998ecf8427e");
    std::fclose(file);

    EXPECT_EQ(MD5::getFileMD5(nullptr), "");
}

}  // namespace
