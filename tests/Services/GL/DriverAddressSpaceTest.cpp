// What the GL driver needs to start, against the address space the process may still map: the
// figures of each part (display, first context, each rasterizer thread with its stacks), the
// refusal's text, and the thread count read as the driver reads LP_NUM_THREADS.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"

using Tolvane::Core::DriverAddressSpace;

TEST(DriverAddressSpace, TheNeedAddsTheDisplayTheContextAndEachThreadWithItsStack) {
    struct Case {
        bool displayOpen;
        int threads;
        int64_t stackMiB;
        int64_t need;
    };
    // 210 + 80 + (128 + 2 x stack) x threads + 64: each rasterizer thread has a compute twin
    // with a stack as large.
    const Case cases[] = {{false, 0, 8, 354},   {false, 8, 8, 1506},    {true, 8, 8, 1296},
                          {false, 1, 8, 498},   {false, 4, 1024, 9058}, {true, 0, 8, 144},
                          {false, 32, 8, 4962}, {false, 8, 64, 2402},   {false, 1, 256, 994},
                          {true, 2, 128, 912}};
    for (const Case& c : cases) {
        EXPECT_EQ(DriverAddressSpace::needMiB(c.displayOpen, c.threads, c.stackMiB), c.need)
            << c.displayOpen << " " << c.threads << " " << c.stackMiB;
    }
}

TEST(DriverAddressSpace, ARefusalNamesTheLimitTheNeedAndWhatIsInUse) {
    struct Case {
        int64_t limit, used;
        int threads;
        const char* says;  // empty: it fits
    };
    const Case cases[] = {
        {-1, 5000, 8, ""},
        {1560, 54, 8, ""},  // 54 + 1506 fits exactly
        {1559, 54, 8,
         "the GL driver (llvmpipe, 8 rasterizer threads) needs about 1506 MiB of address space "
         "to start and this process may use 1559 MiB (ulimit -v), 54 MiB of it in use"},
        {1024, 51, 1, ""},
        {400, 51, 1,
         "the GL driver (llvmpipe, 1 rasterizer thread) needs about 498 MiB of address space to "
         "start and this process may use 400 MiB (ulimit -v), 51 MiB of it in use"},
        {300, 51, 0,
         "the GL driver (llvmpipe, 0 rasterizer threads) needs about 354 MiB of address space to "
         "start and this process may use 300 MiB (ulimit -v), 51 MiB of it in use"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DriverAddressSpace::problemFor(c.limit, c.used, false, c.threads, 8), c.says)
            << c.limit << " " << c.used << " " << c.threads;
    }
}

TEST(DriverAddressSpace, ThreadsAreReadAsTheDriverReadsThem) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    const int processors = CPU_COUNT(&set);
    const int byDefault = processors > 1 ? std::min(processors, 32) : 0;
    struct Case {
        const char* value;  // null: unset
        int threads;
    };
    const Case cases[] = {{nullptr, byDefault}, {"4", 4},           {"0", 0}, {"64", 32},
                          {"-3", 32},           {"abc", byDefault}, {"2x", 2}};
    const char* before = std::getenv("LP_NUM_THREADS");
    const std::string kept = before != nullptr ? before : "";
    for (const Case& c : cases) {
        if (c.value == nullptr) {
            unsetenv("LP_NUM_THREADS");
        } else {
            setenv("LP_NUM_THREADS", c.value, 1);
        }
        EXPECT_EQ(DriverAddressSpace::rasterizerThreads(), c.threads)
            << (c.value != nullptr ? c.value : "unset");
    }
    if (before != nullptr) {
        setenv("LP_NUM_THREADS", kept.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
}
