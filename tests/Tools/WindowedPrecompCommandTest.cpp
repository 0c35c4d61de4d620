// `tolvane frame` of precompositions declared far larger than what shows of them (files made by
// support/WindowedPrecompTemplate): a 360 x 360 output whose one layer shows, centre on centre, a
// precomposition of S x S that holds a red 60 x 60 square and a green ring of radius 100 stroked
// 8 wide about its centre, 1 to 3 levels deep, some rigged with null layers as After Effects
// exports rigs. Each level's pictures hold the part of it seen, so every file is drawn, also past
// the largest picture the GL driver can make (16384) and under an address space of 1 GiB: red at
// the centre, green on the ring, black inside the ring beside the square and at the corners.
#include <gtest/gtest.h>

#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"
#include "support/WindowedPrecompTemplate.h"

using namespace TolvaneTest;

namespace {

TEST(HostWindowedPrecomp, PrecompositionsOfAnyDeclaredSizeAreDrawnWhereSeen) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    struct Case {
        int size;
        int levels;
        bool nulls;  // a null draws nothing: the precompositions are still drawn where seen
    };
    const Case cases[] = {
        {4000, 1, false},  {20000, 1, false}, {20000, 2, false},
        {30000, 3, false}, {20000, 1, true},  {20000, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " px, " + std::to_string(c.levels) + " levels" +
                     (c.nulls ? ", rigged with nulls" : ""));
        CodecScratch files;
        WindowedPrecomp file;
        file.mainWidth = 360;
        file.mainHeight = 360;
        file.x = 180;
        file.y = 180;
        file.size = c.size;
        file.levels = c.levels;
        file.turn = 0;
        file.nulls = c.nulls;
        files.write("data.json", WindowedPrecompJson(file));
        HostLimits limits;
        limits.addressSpaceKiB = 1LL << 20;
        const int code = runHostLimited(
            limits,
            "frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(files.path("frame.png")),
            files);
        ASSERT_NE(code, kLimitNotSet);
        ASSERT_EQ(code, 0) << files.read("stderr");
        PngPicture picture;
        ASSERT_TRUE(picture.read(files.path("frame.png")));
        ASSERT_EQ(picture.width, 360);
        ASSERT_EQ(picture.height, 360);
        struct Pixel {
            int x, y;
            int r, g;  // over the frame's opaque black
        };
        const Pixel pixels[] = {
            {180, 180, 255, 0}, {155, 205, 255, 0},  // the square, 150..210 each way
            {180, 80, 0, 255},  {280, 180, 0, 255},  // the ring, radius 96..104
            {180, 130, 0, 0},   {230, 180, 0, 0},    // inside the ring, beside the square
            {3, 3, 0, 0},       {356, 356, 0, 0},    // the corners
        };
        for (const Pixel& p : pixels) {
            SCOPED_TRACE("pixel " + std::to_string(p.x) + ", " + std::to_string(p.y));
            const uint8_t* bgra = picture.at(p.x, p.y);
            EXPECT_EQ(bgra[2], p.r);
            EXPECT_EQ(bgra[1], p.g);
            EXPECT_EQ(bgra[0], 0);
            EXPECT_EQ(bgra[3], 255);
        }
    }
}

}  // namespace
