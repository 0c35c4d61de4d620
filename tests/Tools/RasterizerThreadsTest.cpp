// The host's choice of software rasterizer threads by the size of the frames it will draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RasterizerThreads.h"

using TolvaneHost::RasterizerThreads;

TEST(RasterizerThreads, SmallFramesAndFewCoresRasterizeOnTheDrawingThread) {
    struct Case {
        int width, height;
        unsigned cores;
        int threads;
    };
    const Case cases[] = {
        {100, 100, 8, 0},     // an icon: four tiles
        {256, 256, 8, 0},     // the largest small frame
        {257, 256, 8, 4},     // one column more
        {300, 300, 8, 4},     // a small window
        {1920, 1080, 8, 4},   // half the cores
        {1920, 1080, 16, 8},  //
        {1920, 1080, 3, 0},   // below four cores: the drawing thread alone
        {1920, 1080, 0, 0},   // the core count unknown
        {0, 0, 8, 0},         // nothing to draw
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RasterizerThreads::forFrames(c.width, c.height, c.cores), c.threads)
            << c.width << "x" << c.height << " on " << c.cores << " cores";
    }
}

TEST(RasterizerThreads, AValueInTheEnvironmentWins) {
    const char* before = std::getenv("LP_NUM_THREADS");
    const std::string saved = before != nullptr ? before : "";
    setenv("LP_NUM_THREADS", "3", 1);
    EXPECT_EQ(RasterizerThreads::choose(1920, 1080), 3);
    EXPECT_EQ(RasterizerThreads::choose(100, 100), 3);
    unsetenv("LP_NUM_THREADS");
    EXPECT_EQ(RasterizerThreads::choose(100, 100), 0);
    if (before != nullptr) {
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
}
