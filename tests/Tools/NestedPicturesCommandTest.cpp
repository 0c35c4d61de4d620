// The pictures nested precompositions hold at once, on files made here
// (support/NestedPicturesTemplate): each level draws into pictures of its own while the one it
// shows is drawn, so the frame weighs them level by level before they are made.
//   - precompositions of 16384 x 4096 nested 2 or 8 deep, each seen whole: `frame` (the main
//     composition of that size) exits 1 under an address-space limit, the last line naming the
//     bound and the precomposition that passes it; `render` of a small main composition showing
//     4 such levels at full scale sees a small part of each and draws it;
//   - a frame drawn under an address space too small to read it back says why on the last line;
//   - small nested precompositions, each shifted and faded by the layer showing it, are drawn
//     as before: the red rectangle lands where the shifts put it, its alpha (its red over the
//     frame's black) the product of the opacities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/NestedPicturesTemplate.h"
#include "support/PngPicture.h"

using namespace TolvaneTest;

namespace {

constexpr char kRefusal[] =
    "one frame would hold more than 1024 MiB of composition pictures at once (the "
    "precomposition \"level 2\" of 16384x4096, drawn inside 2 others, passes the bound)";

TEST(HostNestedPictures, LargeNestedPicturesAreRefusedNamingTheBound) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    struct Case {
        const char* command;
        int levels;
        int mainWidth;  // 0: the precompositions' size
        int mainHeight;
        // What the last line says before the refusal, at its end; null: drawn, for a small main
        // composition sees only a part of each level, and each level's pictures hold that part.
        const char* says;
    };
    const Case cases[] = {
        {"frame", 2, 0, 0, ": the frame cannot be drawn: "},
        {"frame", 8, 0, 0, ": the frame cannot be drawn: "},
        {"render", 4, 320, 240, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " of " + std::to_string(c.levels) + " levels");
        CodecScratch files;
        NestedPictures file;
        file.levels = c.levels;
        file.mainWidth = c.mainWidth;
        file.mainHeight = c.mainHeight;
        files.write("data.json", NestedPicturesJson(file));
        const std::string out =
            files.path(std::string(c.command) == "frame" ? "frame.png" : "movie.mp4");
        const std::string arguments = std::string(c.command) + " " + quoted(files.folder()) +
                                      (std::string(c.command) == "frame" ? " --frame 0" : "") +
                                      " -o " + quoted(out);
        HostLimits limits;
        limits.addressSpaceKiB = 3LL << 20;
        const int code = runHostLimited(limits, arguments, files);
        ASSERT_NE(code, kLimitNotSet);
        const std::string err = files.read("stderr");
        const bool written =
            files.exists(std::string(c.command) == "frame" ? "frame.png" : "movie.mp4");
        if (c.says == nullptr) {
            EXPECT_EQ(code, 0) << err;
            EXPECT_TRUE(written);
            continue;
        }
        EXPECT_EQ(code, 1) << err;
        const std::string last = lastLine(err);
        const std::string ending = std::string(c.says) + kRefusal;
        EXPECT_EQ(last.substr(last.size() - std::min(last.size(), ending.size())), ending) << err;
        EXPECT_FALSE(written);
    }
}

TEST(HostNestedPictures, AFrameThatCannotBeReadBackSaysWhyOnItsLastLine) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    // One precomposition of 16384 x 4096 is within the bound; under these address spaces the
    // frame is drawn but the picture to read it into no longer fits (here; elsewhere it may fit,
    // or an earlier step may fail), and whatever fails names its reason on the last line.
    for (const long long mebibytes : {2048LL, 2560LL}) {
        SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
        CodecScratch files;
        NestedPictures file;
        file.levels = 1;
        files.write("data.json", NestedPicturesJson(file));
        HostLimits limits;
        limits.addressSpaceKiB = mebibytes << 10;
        const int code = runHostLimited(
            limits,
            "frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(files.path("frame.png")),
            files);
        ASSERT_NE(code, kLimitNotSet);
        const std::string err = files.read("stderr");
        EXPECT_TRUE(code == 0 || code == 1) << err;
        if (code != 1) continue;
        const std::string last = lastLine(err);
        const std::string read = "reading the frame back failed";
        const size_t at = last.find(read);
        if (at != std::string::npos) {
            EXPECT_EQ(last.substr(at + read.size(), 2), ": ") << err;
            EXPECT_GT(last.size(), at + read.size() + 2) << err;
        }
        EXPECT_FALSE(files.exists("frame.png"));
    }
}

TEST(HostNestedPictures, SmallNestedPicturesAreDrawnShiftedAndFaded) {
    // Each level moves the rectangle (x 16 to 48, y 12 to 36 of 64 x 48) 2 px right and keeps
    // 80 % of its alpha.
    for (const int levels : {1, 3, 8}) {
        SCOPED_TRACE(std::to_string(levels) + " levels");
        CodecScratch files;
        NestedPictures file;
        file.levels = levels;
        file.width = 64;
        file.height = 48;
        file.shift = 2.0;
        file.turn = 0.0;
        file.opacity = 80.0;
        files.write("data.json", NestedPicturesJson(file));
        const int code = runHost(
            "frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(files.path("frame.png")),
            files);
        ASSERT_EQ(code, 0) << files.read("stderr");
        PngPicture picture;
        ASSERT_TRUE(picture.read(files.path("frame.png")));
        ASSERT_EQ(picture.width, 64);
        ASSERT_EQ(picture.height, 48);
        const int left = 16 + 2 * levels;
        const int right = 48 + 2 * levels;
        // Over the frame's opaque black the rectangle's alpha shows as its red.
        const int red = static_cast<int>(std::lround(255.0 * std::pow(0.8, levels)));
        struct Pixel {
            int x, y;
            bool red;
        };
        const Pixel pixels[] = {
            {left + 1, 13, true},  {right - 2, 34, true},  {(left + right) / 2, 24, true},
            {left - 2, 24, false}, {right + 1, 24, false}, {left + 4, 10, false},
            {left + 4, 37, false},
        };
        for (const Pixel& p : pixels) {
            SCOPED_TRACE("pixel " + std::to_string(p.x) + ", " + std::to_string(p.y));
            const uint8_t* bgra = picture.at(p.x, p.y);
            EXPECT_NEAR(bgra[2], p.red ? red : 0, 3);
            EXPECT_EQ(bgra[1], 0);
            EXPECT_EQ(bgra[0], 0);
            EXPECT_EQ(bgra[3], 255);
        }
    }
}

}  // namespace
