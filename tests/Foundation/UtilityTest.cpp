/*
 * Covers small helpers that stand on their own: a rebuild-when-dirty cache, file and path queries,
 * text conversion, version parsing and comparison, and the local time label. File tests work in a
 * private scratch folder created for each test. Two tests touch process-wide state, the captured
 * error stream and the character locale, and have to hand it back before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Properties/CacheableObject.h"
#include "Render/Foundation/StringUtil.h"
#include "Render/Foundation/TimeLabel.h"
#include "Render/Foundation/VersionManager.h"
#include "support/ScratchFolder.h"

using namespace Tolvane::Core;

namespace {

// A private scratch folder, removed with its contents at the end of the test.
class ScratchDir {
public:
    const std::string& path() const { return mScratch.path(); }
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file, so the content can be read as soon as the path is returned. Binary mode keeps the
    // bytes unaltered.
    std::string write(const std::string& name, const std::string& content) const {
        std::string full = path() + "/" + name;
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }
    // The name hides the system call inside the class, hence the leading :: in the body.
    std::string mkdir(const std::string& name) const {
        std::string full = path() + "/" + name;
        ::mkdir(full.c_str(), 0700);
        return full;
    }

private:
    TolvaneTest::ScratchFolder mScratch{"tolvane_fm"};
};

// Counts its rebuilds, so the test can tell a real rebuild from a skipped one.
class CountingCache : public CacheableObject {
public:
    int rebuilds = 0;
    void cache() override { ++rebuilds; }
};

}  // namespace

TEST(CacheableObject, RebuildsOnlyWhenDirty) {
    CountingCache c;
    EXPECT_TRUE(c.isDirty());
    // The return value says whether a rebuild took place: true for a new, dirty object, then
    // false.
    EXPECT_TRUE(c.updateCache());
    EXPECT_FALSE(c.updateCache());
    EXPECT_EQ(c.rebuilds, 1);
    c.markDirty();
    EXPECT_TRUE(c.updateCache());
    c.markDirty(true);
    // Marking with false withdraws the request before it is served, so the rebuild count stays at
    // 2.
    c.markDirty(false);
    EXPECT_FALSE(c.updateCache());
    EXPECT_EQ(c.rebuilds, 2);
}

TEST(FileManager, NamesAndSuffixes) {
    struct Case {
        const char* path;
        bool withSuffix;
        const char* name;
    };
    // A trailing slash is ignored, so "/a/b/clip.mov/" still yields the last component. Without
    // the suffix the name ends at its last dot: "clip.tar.gz" gives "clip.tar", and ".hidden"
    // gives nothing because its dot comes first.
    const Case cases[] = {
        {"/a/b/clip.mov/", false, "clip"},
        {"/a/b/clip.mov/", true, "clip.mov"},
        {"x", true, ""},
        {".hidden", false, ""},
        {".hidden", true, ".hidden"},
        {"clip.tar.gz", false, "clip.tar"},
        {"dir/", true, "dir"},
        {"//", true, ""},
        {"/", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileManager::getFileName(c.path, c.withSuffix), c.name)
            << c.path << " " << c.withSuffix;
    }
    // The suffix is whatever follows the last dot of the whole path, folder names included; with
    // no dot it is the entire text.
    EXPECT_EQ(FileManager::suffix("a/b.tar.gz"), "gz");
    EXPECT_EQ(FileManager::suffix("noext"), "noext");
    EXPECT_EQ(FileManager::suffix("a.b/c"), "b/c");
    EXPECT_EQ(FileManager::getOsSeparator(), '/');
}

TEST(FileManager, QueriesAndWholeFileReading) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string empty = dir.write("empty.bin", "");
    // The explicit length of 5 is needed because the literal holds a null byte, where a plain
    // conversion would stop after "ab".
    const std::string text = dir.write("data.txt", std::string("ab\0cd", 5));

    EXPECT_TRUE(FileManager::exist(dir.path()));
    EXPECT_TRUE(FileManager::isDirectory(dir.path()));
    EXPECT_FALSE(FileManager::isFile(dir.path()));
    EXPECT_TRUE(FileManager::isFile(text));
    EXPECT_FALSE(FileManager::exist(dir.path() + "/missing"));

    // A folder is its own directory, without the trailing slash; a file gives the folder holding
    // it; a path that does not exist gives empty text.
    EXPECT_EQ(FileManager::getDirectory(dir.path() + "/"), dir.path());
    EXPECT_EQ(FileManager::getDirectory(text), dir.path());
    EXPECT_EQ(FileManager::getDirectory(dir.path() + "/missing"), "");
    EXPECT_EQ(FileManager::getDirectory("/"), "/");

    unsigned char* buffer = nullptr;
    // Starts at a wrong value so that the 0 checked below must have been written by the call.
    size_t size = 99;
    ASSERT_TRUE(FileManager::readFile(empty, &buffer, &size));
    EXPECT_EQ(size, 0u);
    ASSERT_NE(buffer, nullptr);
    // A null byte follows the content and is not counted in the size, so even an empty file yields
    // a buffer.
    EXPECT_EQ(buffer[0], 0);
    // The caller owns the buffer and releases it with free().
    std::free(buffer);

    buffer = nullptr;
    ASSERT_TRUE(FileManager::readFile(text, &buffer, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), std::string("ab\0cd", 5));
    EXPECT_EQ(buffer[size], 0);
    std::free(buffer);

    // Reset so that the last check can show that neither failed read left a buffer behind.
    buffer = nullptr;
    EXPECT_FALSE(FileManager::readFile(dir.path(), &buffer, &size));
    EXPECT_FALSE(FileManager::readFile(dir.path() + "/missing", &buffer, &size));
    EXPECT_EQ(buffer, nullptr);
}

TEST(FileManager, ListDirRecursesByDepthAndSkipsHiddenEntries) {
    ScratchDir dir;
    const std::string root = dir.path();
    dir.write("a.ttf", "x");
    dir.write(".hidden", "x");
    dir.mkdir("sub");
    dir.write("sub/b.ttf", "x");
    dir.mkdir("sub/deeper");
    dir.write("sub/deeper/c.ttf", "x");
    // A link to a folder: it is listed as an entry, but its contents must not appear under it.
    ASSERT_EQ(::symlink((root + "/sub").c_str(), (root + "/link").c_str()), 0);

    // Directories are read in no fixed order, so comparisons need sorting. The vector is taken by
    // value, which leaves the original order intact for the adjacency check below.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };

    std::vector<std::string> one;
    // Depth 1 lists the folder's own entries without going into "sub"; the hidden file is left
    // out.
    EXPECT_TRUE(FileManager::listDir(root, 1, one));
    EXPECT_EQ(sorted(one),
              (std::vector<std::string>{root + "/a.ttf", root + "/link", root + "/sub"}));

    // A file path lists its folder; depth 3 enters two levels; the symbolic link is not followed.
    std::vector<std::string> three;
    EXPECT_TRUE(FileManager::listDir(root + "/a.ttf", 3, three));
    EXPECT_EQ(sorted(three),
              (std::vector<std::string>{root + "/a.ttf", root + "/link", root + "/sub",
                                        root + "/sub/b.ttf", root + "/sub/deeper",
                                        root + "/sub/deeper/c.ttf"}));
    // A directory's entries follow it directly.
    auto at = std::find(three.begin(), three.end(), root + "/sub/deeper");
    // An assertion and not an expectation, because the next line dereferences the iterator.
    ASSERT_NE(at, three.end());
    EXPECT_EQ(*(at + 1), root + "/sub/deeper/c.ttf");

    std::vector<std::string> none;
    EXPECT_FALSE(FileManager::listDir(root + "/missing", 2, none));
    EXPECT_TRUE(none.empty());
}

TEST(StringUtil, NewLinesSplitAndCase) {
    EXPECT_EQ(StringUtil::formatNewLine("a\r\nb\rc\n\r\n"), "a\nb\nc\n\n");
    // The first \r stands alone and becomes one newline; the \r\n after it becomes the second.
    EXPECT_EQ(StringUtil::formatNewLine("\r\r\n"), "\n\n");

    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // An empty piece between separators is kept, but one after the last separator is dropped:
    // "a,,b," gives three pieces, "," gives a single empty one and empty text gives none.
    const Case cases[] = {
        {"a,b,,c", {"a", "b", "", "c"}},
        {"a,,b,", {"a", "", "b"}},
        {"", {}},
        {",", {""}},
        {"abc", {"abc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(StringUtil::split(c.text, ','), c.pieces) << c.text;

    EXPECT_EQ(StringUtil::strToLower("MiXeD 123"), "mixed 123");
    EXPECT_EQ(StringUtil::strToUpper("MiXeD 123"), "MIXED 123");
}

TEST(StringUtil, Utf8AndWideText) {
    const std::string utf8 =
        "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // A, e-acute, a CJK sign, an emoji
    // The emoji is a single element, so the test relies on a wchar_t of 32 bits. The four text
    // encodings take 1, 2, 3 and 4 bytes in turn.
    const std::wstring wide = {L'A', wchar_t(0xE9), wchar_t(0x4E2D), wchar_t(0x1F600)};
    EXPECT_EQ(StringUtil::UTF8ToUnicode(utf8), wide);
    EXPECT_EQ(StringUtil::UnicodeToUTF8(wide), utf8);

    const char* bad[] = {
        "\xC3",              // truncated
        "\xC0\xAF",          // overlong '/'
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\x80",              // lone continuation byte
        "ab\xE4\xB8",        // truncated at the end
    };
    for (const char* b : bad) {
        // Each capture must be ended by its matching GetCapturedStderr() before the next one
        // starts. The text read back shows that the failure was reported as well as answered with
        // empty text.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(StringUtil::UTF8ToUnicode(b).empty()) << b;
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    }
    testing::internal::CaptureStderr();
    // One past U+10FFFF, the last valid code point.
    EXPECT_TRUE(StringUtil::UnicodeToUTF8(std::wstring(1, wchar_t(0x110000))).empty());
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

TEST(StringUtil, LocaleMultibyteConversions) {
    // The C locale converts ASCII only.
    EXPECT_EQ(StringUtil::ANSIToUnicode("plain"), L"plain");
    EXPECT_EQ(StringUtil::UnicodeToANSI(L"plain"), "plain");
    EXPECT_EQ(StringUtil::UnicodeToANSI(std::wstring(1, wchar_t(0x4E2D))), "");

    // Copied into a string because a later setlocale() call may overwrite the storage it returned.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // The locale may not be installed on the machine, in which case these checks are skipped.
    if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
        const std::string utf8 = "\xE4\xB8\xAD\xC3\xA9";
        EXPECT_EQ(StringUtil::UTF8ToANSI(utf8), utf8);
        EXPECT_EQ(StringUtil::ANSIToUTF8(utf8), utf8);
        EXPECT_EQ(StringUtil::ANSIToUnicode("\xFF"), L"");  // not UTF-8
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST(VersionManager, ParsingValidity) {
    struct Case {
        const char* text;
        bool valid;
        int major, minor, patch;
        const char* suffix;
    };
    // Reading stops at the first bad part and keeps what came before: "3.x.1" is invalid with
    // major 3 and minor 0. Major and minor are required, while patch and suffix may be absent. A
    // number too large for int is capped at 2147483647 and still counts as valid.
    const Case cases[] = {
        {"3.5", true, 3, 5, 0, ""},          {"3.5.0.release", true, 3, 5, 0, "release"},
        {"1.2.", true, 1, 2, 0, ""},         {"1.2.3.beta.extra", true, 1, 2, 3, "beta"},
        {"3", false, 3, 0, 0, ""},           {"3.x.1", false, 3, 0, 0, ""},
        {"1..2", false, 1, 0, 0, ""},        {".1.2", false, 0, 0, 0, ""},
        {"1.2.3.x..y", false, 1, 2, 3, "x"}, {"", false, 0, 0, 0, ""},
        {"1.2.-3", false, 1, 2, 0, ""},      {"99999999999.1", true, 2147483647, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VersionManager v(c.text);
        EXPECT_EQ(v.isValid(), c.valid);
        EXPECT_EQ(VersionManager::isValid(c.text), c.valid);
        EXPECT_EQ(v.getMajor(), c.major);
        EXPECT_EQ(v.getMinor(), c.minor);
        EXPECT_EQ(v.getPatch(), c.patch);
        EXPECT_EQ(v.getSuffix(), c.suffix);
        // The original text is kept unchanged, even when it could not be parsed.
        EXPECT_EQ(v.getText(), c.text);
    }
    EXPECT_TRUE(VersionManager::isDigitString("0123"));
    EXPECT_FALSE(VersionManager::isDigitString(""));
    EXPECT_FALSE(VersionManager::isDigitString("12a"));
    // The dot before the suffix is written even when the suffix is empty.
    EXPECT_EQ(VersionManager::createVersion(1, 2, 3, ""), "1.2.3.");
    EXPECT_EQ(TLVersion(), "3.5.0.release");
}

TEST(VersionManager, Comparison) {
    struct Case {
        const char* a;
        const char* b;
        bool withPatch;
        int result;
    };
    // Parts are compared as numbers from left to right: 3.10.0 beats 3.9.9 because 10 > 9. The
    // patch takes part only when asked for, so 3.5.1 and 3.5.0 are equal without it.
    const Case cases[] = {
        {"3.10.0", "3.9.9", false, 1},  // numbers, not text
        {"3.5.1", "3.5.0", false, 0},
        {"3.5.1", "3.5.0", true, 1},
        {"3.5.0", "3.5.1", true, -1},
        {"2.9", "3.0", false, -1},
        {"1.4.0.beta", "1.4.0.release", true, 0},  // the suffix never counts
        {"garbage", "0.0.0", true, 0},             // unparsable counts as 0.0.0
        {"garbage", "0.0.1", true, -1},
        {"1.x", "1.0", true, 0},  // as far as it was read
        {"1.x", "0.9", false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VersionManager::compareVersion(c.a, c.b, c.withPatch), c.result)
            << c.a << " vs " << c.b << " withPatch " << c.withPatch;
    }
    // The current version is 3.5.0: 3.5.9 equals it while the patch is ignored and is newer once
    // it counts; 3.4 is older by its minor number.
    EXPECT_EQ(VersionManager("3.5.9").compareWithCurrentVersion(false), 0);
    EXPECT_EQ(VersionManager("3.5.9").compareWithCurrentVersion(true), 1);
    EXPECT_EQ(VersionManager("3.4").compareWithCurrentVersion(true), -1);
}

TEST(TimeLabel, LocalDateTimeWithMilliseconds) {
    const std::string label = GetTimeLabel();
    const std::string shape = "dddd-dd-dd dd:dd:dd.ddd";  // d: a digit
    // Asserted first, since the loop indexes the label by positions of the pattern.
    ASSERT_EQ(label.size(), shape.size()) << label;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd') {
            EXPECT_TRUE(label[i] >= '0' && label[i] <= '9') << label;
        } else {
            EXPECT_EQ(label[i], shape[i]) << label;
        }
    }
}
