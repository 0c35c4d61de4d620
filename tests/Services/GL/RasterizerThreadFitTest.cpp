// The rasterizer threads the GL driver is started with: as many as were wanted where they fit,
// else the most that fit both the address space and the threads the process may still start
// (less the ones kept for other work), naming each limit that binds; a refusal only where the
// driver does not fit the address space even with none. And the room for threads, measured.
#include <gtest/gtest.h>

#include <string>

#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/GL/RasterizerThreadFit.h"
#include "RenderPlatforms/Linux/Services/GL/ThreadRoom.h"

using Tolvane::Core::DriverAddressSpace;
using Tolvane::Core::RasterizerThreadFit;
using Tolvane::Core::ThreadRoom;

TEST(RasterizerThreadFit, ThreadsThatFitTheAddressSpace) {
    struct Case {
        int64_t limit, used, stack;
        int fit;
    };
    // 354 MiB with none, 144 MiB (128 + two 8 MiB stacks) for each thread; with a larger stack
    // limit two of its stacks: 256 MiB each under 64 MiB, 384 under 128, 640 under 256.
    const Case cases[] = {{-1, 5000, 8, 32},  {1024, 51, 8, 4},   {700, 51, 8, 2},
                          {405, 51, 8, 0},    {404, 51, 8, -1},   {548, 51, 8, 0},
                          {550, 51, 8, 1},    {100000, 0, 8, 32}, {2048, 51, 1024, 0},
                          {2048, 51, 64, 6},  {2048, 158, 64, 6}, {2048, 159, 64, 5},
                          {1536, 51, 128, 2}, {3072, 51, 256, 4}, {3072, 51, 2048, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(DriverAddressSpace::threadsThatFit(c.limit, c.used, false, c.stack), c.fit)
            << c.limit << " " << c.used << " " << c.stack;
    }
}

TEST(RasterizerThreadFit, TheFewestThatFitAreStartedAndEachLimitThatBindsIsNamed) {
    struct Case {
        int wanted;
        int64_t limit;
        int room;
        int64_t userLimit;
        int threads;
        std::string lowered;
    };
    const std::string space8 =
        "8 need about 1506 MiB of address space and this process may use 1024 MiB (ulimit -v), "
        "51 MiB of it in use";
    const Case cases[] = {
        {8, -1, 24, -1, 8, ""},
        {2, 1024, 12, 4096, 2, ""},
        {0, -1, 0, 1, 0, ""},
        {8, 1024, 24, -1, 4, space8},
        {8, -1, 15, 16, 3,
         "this process may start 15 more threads (ulimit -u 16), two for each rasterizer thread "
         "and 8 kept for its other work"},
        {8, -1, 9, -1, 0,
         "this process may start 9 more threads, two for each rasterizer thread and 8 kept for "
         "its other work"},
        {8, 1024, 1, 2, 0,
         space8 + "; this process may start 1 more thread (ulimit -u 2), two for each "
                  "rasterizer thread and 8 kept for its other work"},
        {-3, -1, 0, -1, 0, ""},
    };
    for (const Case& c : cases) {
        RasterizerThreadFit::Figures figures;
        figures.wanted = c.wanted;
        figures.limitMiB = c.limit;
        figures.usedMiB = 51;
        figures.threadRoom = c.room;
        figures.userLimit = c.userLimit;
        const RasterizerThreadFit::Choice choice = RasterizerThreadFit::choose(figures);
        SCOPED_TRACE(std::to_string(c.wanted) + " wanted, room " + std::to_string(c.room));
        EXPECT_EQ(choice.threads, c.threads);
        EXPECT_EQ(choice.lowered, c.lowered);
        EXPECT_EQ(choice.refusal, "");
    }
}

TEST(RasterizerThreadFit, OnlyADriverThatDoesNotFitEvenWithoutThreadsIsRefused) {
    RasterizerThreadFit::Figures figures;
    figures.wanted = 8;
    figures.limitMiB = 400;
    figures.usedMiB = 51;
    figures.threadRoom = 12;
    const RasterizerThreadFit::Choice choice = RasterizerThreadFit::choose(figures);
    EXPECT_EQ(choice.refusal,
              "the GL driver (llvmpipe, 0 rasterizer threads) needs about 354 MiB of address "
              "space to start and this process may use 400 MiB (ulimit -v), 51 MiB of it in use");
    EXPECT_EQ(choice.threads, 0);
}

TEST(ThreadRoom, MeasuresUpToWhatIsAsked) {
    EXPECT_EQ(ThreadRoom::measure(0), 0);
    EXPECT_EQ(ThreadRoom::measure(-2), 0);
    EXPECT_EQ(ThreadRoom::measure(5), 5);
    EXPECT_EQ(ThreadRoom::measure(1000), ThreadRoom::kMaxMeasured);
}
