// A stack limit above the default together with an address-space limit: every thread started
// without a size of its own takes a stack of the stack limit, the GL driver's rasterizer threads
// and its pool of compute threads as large alike, so the driver is started with the threads
// whose two stacks each fit. `frame` and `hit` draw, saying how many threads the driver has and
// naming the address-space limit; none ends with a signal.
//
// Skipped in sanitizer builds, whose shadow memory does not fit an address-space limit.
#include <gtest/gtest.h>

#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"

using namespace TolvaneTest;

TEST(HostStackLimit, CommandsThatDrawFitTheDriversThreadsAndTheirStacks) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    const std::string tpl = quoted(std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic");
    struct Case {
        long long stackMiB, addressSpaceMiB;
    };
    // Eight threads need 8 x (2 x stack + 128 MiB) beside about 354 MiB for the driver itself:
    // 2402, 3426 and 5474 MiB, more than each limit.
    const Case cases[] = {{64, 2048}, {128, 1536}, {256, 3072}};
    for (const Case& c : cases) {
        for (const std::string& command :
             {"frame " + tpl + " --frame 0 -o " + quoted(files.path("f.png")),
              "hit " + tpl + " --time 0 10 10"}) {
            SCOPED_TRACE(command.substr(0, command.find(' ')) + " with a stack of " +
                         std::to_string(c.stackMiB) + " MiB within " +
                         std::to_string(c.addressSpaceMiB) + " MiB");
            HostLimits limits;
            limits.stackKiB = c.stackMiB << 10;
            limits.addressSpaceKiB = c.addressSpaceMiB << 10;
            limits.environment = "LP_NUM_THREADS=8";
            const int code = runHostLimited(limits, command, files);
            if (code == kLimitNotSet) GTEST_SKIP() << "the shell cannot set the limits";
            const std::string err = files.read("stderr");
            EXPECT_EQ(code, 0) << err;
            EXPECT_NE(err.find("The GL driver (llvmpipe) starts with "), std::string::npos) << err;
            EXPECT_NE(err.find(" rasterizer threads, not 8: 8 need about"), std::string::npos)
                << err;
            EXPECT_NE(err.find("this process may use " + std::to_string(c.addressSpaceMiB) +
                               " MiB (ulimit -v)"),
                      std::string::npos)
                << err;
        }
    }
    EXPECT_TRUE(files.exists("f.png"));
#endif
}
