/*
 * Packs a small file in both format versions, unpacks it and compares the bytes, then tries input
 * that must be refused. Files pass through a scratch folder, and the same packs are used to check
 * the version and marker queries.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/CodecScratch.h"
#include "tolvane/TLPackFile.h"

namespace {

using TolvaneTest::CodecScratch;

TEST(TLPackFile, PacksOfBothVersionsUnpackToTheSameBytes) {
    CodecScratch files;
    // The length is explicit because the text holds a zero byte: 10 characters, the zero and
    // "tail" make 15. Without it the string would end after 10.
    const std::string source = std::string("{\"w\": 720}\0tail", 15);
    files.write("ze.json", source);
    EXPECT_EQ(TLPackFile::packVersion(files.path("ze.json")), 0);
    EXPECT_FALSE(TLPackFile::hasPackMarker(files.path("ze.json")));
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(TLPackFile::pack(files.folder(), "ze.json", files.path("packed"), version));
        EXPECT_EQ(TLPackFile::packVersion(files.path("packed")), version);
        EXPECT_TRUE(TLPackFile::hasPackMarker(files.path("packed")));
        std::string contents = "stale";
        ASSERT_TRUE(TLPackFile::unpack(files.path("packed"), contents));
        EXPECT_TRUE(contents == source);
    }
}

TEST(TLPackFile, RefusesWhatItCannotDo) {
    CodecScratch files;
    files.write("ze.json", "{}");
    for (int version : {0, 3, -1}) {
        EXPECT_FALSE(TLPackFile::pack(files.folder(), "ze.json", files.path("out"), version));
    }
    EXPECT_FALSE(files.exists("out"));
    const std::string longName(TLPackFile::kMaxVersion1NameLength + 1, 'n');
    files.write(longName, "{}");
    EXPECT_FALSE(TLPackFile::pack(files.folder(), longName, files.path("out"), 1));
    // The name one character over the limit fails only in version 1. This call also creates the
    // pack that is cut below.
    EXPECT_TRUE(TLPackFile::pack(files.folder(), longName, files.path("out"), 2));

    // Not a pack, a missing file, a cut pack: no contents.
    std::string contents = "stale";
    EXPECT_FALSE(TLPackFile::unpack(files.path("ze.json"), contents));
    EXPECT_EQ(contents, "");
    EXPECT_FALSE(TLPackFile::unpack(files.path("missing"), contents));
    EXPECT_EQ(TLPackFile::packVersion(files.path("missing")), 0);
    const std::string pack = files.read("out");
    files.write("cut", pack.substr(0, pack.size() - 1));
    EXPECT_FALSE(TLPackFile::unpack(files.path("cut"), contents));
    EXPECT_EQ(contents, "");
    // The marker survives the loss of the last byte, so it does not prove that a pack is complete.
    EXPECT_TRUE(TLPackFile::hasPackMarker(files.path("cut")));
}

}  // namespace
