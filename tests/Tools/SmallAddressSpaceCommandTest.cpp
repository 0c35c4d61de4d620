// No command ends with a signal under a small address space.
//
// The GL driver (llvmpipe) is started with the rasterizer threads that fit: asked for eight
// (about 1.5 GiB), every command that draws draws under 1 GiB with four and under 700 MiB with
// two, saying so, and exits 1 naming the limit and what the driver needs only where it does not
// fit even with none (about 350 MiB).
//
// A thread the system refuses is a refusal with exit code 1 and its reason: each thread's stack
// is made 1 GiB (the stack limit, which threads take as their size), so that within 2 GiB the
// first thread of a command fits and no later one does, and within 1 GiB none does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"

using namespace TolvaneTest;

namespace {

const std::string kExample = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic";

// The run's exit code, with the test skipped where the limits cannot be set.
#define RUN_LIMITED(limits, arguments, files, code)                                  \
    do {                                                                             \
        code = runHostLimited(limits, arguments, files);                             \
        if (code == kLimitNotSet) GTEST_SKIP() << "the shell cannot set the limits"; \
    } while (false)

struct CommandCase {
    const char* name;
    std::string arguments;
    const char* fails;  // what the command's line says before the reason
};

std::vector<CommandCase> drawingCommands(const CodecScratch& files) {
    const std::string example = quoted(kExample);
    return {
        {"info", "info " + example, "tolvane info: cannot build "},
        {"frame", "frame " + example + " --frame 0 -o " + quoted(files.path("f.png")),
         "tolvane frame: cannot draw "},
        {"hit", "hit " + example + " --time 0 10 10", "tolvane hit: cannot draw "},
        {"edit", "edit " + example + " --frame 0 -o " + quoted(files.path("e.png")),
         "tolvane edit: cannot draw "},
        {"preview", "preview " + example + " --headless --frames 2",
         "tolvane preview: cannot build "},
    };
}

}  // namespace

TEST(HostSmallAddressSpace, TheGLDriverStartsWithTheThreadsThatFit) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    // 354 MiB for the driver without threads and 144 MiB for each, beside what the host maps
    // before it (50 to 130 MiB): up to four fit in 1 GiB, up to two in 700 MiB, none in 384 MiB.
    for (long long limit : {1024LL, 700LL, 384LL}) {
        for (const CommandCase& c : drawingCommands(files)) {
            SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(limit) + " MiB");
            HostLimits run;
            run.addressSpaceKiB = limit << 10;
            run.environment = "LP_NUM_THREADS=8 SDL_AUDIODRIVER=dummy";
            int code = 0;
            RUN_LIMITED(run, c.arguments, files, code);
            const std::string err = files.read("stderr");
            if (limit > 384) {
                EXPECT_EQ(code, 0) << err;
                // "starts with T rasterizer threads, not 8: ... may use L MiB (ulimit -v), U MiB
                // of it in use": T is what fits beside U.
                const std::string starts = "The GL driver (llvmpipe) starts with ";
                const std::string uses = " MiB of address space and this process may use " +
                                         std::to_string(limit) + " MiB (ulimit -v), ";
                const size_t line = err.find(starts);
                ASSERT_NE(line, std::string::npos) << err;
                const size_t used = err.find(uses, line);
                ASSERT_NE(used, std::string::npos) << err;
                const long threads = std::stol(err.substr(line + starts.size()));
                const long inUse = std::stol(err.substr(used + uses.size()));
                EXPECT_EQ(threads, (limit - inUse - 354) / 144) << err;
                EXPECT_GE(threads, 1) << err;
                EXPECT_LE(threads, limit == 1024 ? 4 : 2) << err;
                continue;
            }
            EXPECT_EQ(code, 1) << err;
            EXPECT_NE(err.find(c.fails), std::string::npos) << err;
            EXPECT_NE(err.find("the GL driver (llvmpipe, 0 rasterizer threads) needs about 354 "
                               "MiB of address space to start and this process may use 384 MiB "
                               "(ulimit -v)"),
                      std::string::npos)
                << err;
            EXPECT_EQ(files.read("stdout"), "");
        }
    }
#endif
}

TEST(HostSmallAddressSpace, AThreadTheSystemRefusesIsARefusal) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    const std::string example = quoted(kExample);
    const std::string preview = "preview " + example + " --headless --frames 2";
    const std::string render = "render " + example + " -o " + quoted(files.path("out.mp4"));
    struct Case {
        long long addressSpaceMiB;
        std::string arguments;
        const char* says;  // the command's line, up to the reason
        const char* thread;
    };
    const Case cases[] = {
        // The display thread fits; the display link's timer does not.
        {2048, preview, "tolvane preview: cannot play ", "cannot start the display link thread: "},
        {1024, preview, "tolvane preview: cannot build ", "cannot start the display thread: "},
        {2048, render, "tolvane render: the export failed: ", "cannot start the encoder thread: "},
        {1024, render, "tolvane render: cannot build ", "cannot start the render thread: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + " within " + std::to_string(c.addressSpaceMiB) + " MiB");
        HostLimits limits;
        limits.addressSpaceKiB = c.addressSpaceMiB << 10;
        limits.stackKiB = 1024 << 10;
        limits.environment = "LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy";
        int code = 0;
        RUN_LIMITED(limits, c.arguments, files, code);
        const std::string err = files.read("stderr");
        EXPECT_EQ(code, 1) << err;
        // The command's own line ends with the thread that was refused.
        const size_t line = err.find(c.says);
        ASSERT_NE(line, std::string::npos) << err;
        EXPECT_NE(err.find(c.thread, line), std::string::npos) << err;
        EXPECT_EQ(files.read("stdout"), "");
        EXPECT_FALSE(files.exists("out.mp4"));
    }
#endif
}
