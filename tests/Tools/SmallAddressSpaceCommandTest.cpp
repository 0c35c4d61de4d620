// No command ends with a signal under a small address space.
//
// The GL driver (llvmpipe) is not started where it does not fit: under 1 GiB with eight
// rasterizer threads (about 1.5 GiB) every command that draws exits 1 naming the limit and what
// the driver needs, and with none (about 350 MiB) it draws.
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

TEST(HostSmallAddressSpace, TheGLDriverIsNotStartedWhereItDoesNotFit) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    for (const CommandCase& c : drawingCommands(files)) {
        SCOPED_TRACE(c.name);
        HostLimits limits;
        limits.addressSpaceKiB = 1024 << 10;
        limits.environment = "LP_NUM_THREADS=8 SDL_AUDIODRIVER=dummy";
        int code = 0;
        RUN_LIMITED(limits, c.arguments, files, code);
        const std::string err = files.read("stderr");
        EXPECT_EQ(code, 1) << err;
        EXPECT_NE(err.find(c.fails), std::string::npos) << err;
        const std::string needs = "the GL driver (llvmpipe, 8 rasterizer threads) needs about ";
        const size_t need = err.find(needs);
        ASSERT_NE(need, std::string::npos) << err;
        EXPECT_GT(std::stol(err.substr(need + needs.size())), 1024) << err;
        EXPECT_NE(err.find("MiB of address space to start and this process may use 1024 MiB "
                           "(ulimit -v)"),
                  std::string::npos)
            << err;
        EXPECT_EQ(files.read("stdout"), "");

        // Without rasterizer threads the driver fits, and the command draws.
        limits.environment = "LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy";
        RUN_LIMITED(limits, c.arguments, files, code);
        EXPECT_EQ(code, 0) << files.read("stderr");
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
