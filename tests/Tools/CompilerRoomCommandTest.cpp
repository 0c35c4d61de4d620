// A template with a video clip (examples/ze2-sound) drawn by `frame`, `hit`, `render` and
// `preview` under address-space limits across the windows where the GL driver's fit leaves its
// shader compiler little room: every run ends with its output, or exits 1 with the reason (what
// ran short) as its last line; none ends with a signal.
//
// Asked for eight rasterizer threads, the driver is started with the most that fit: 354 MiB
// without threads and 144 MiB for each, beside what the host maps before it. So the room left
// beyond the fit runs from 0 to 143 MiB again with every thread a larger limit adds. Into it come,
// after the driver, FFmpeg's libraries for the clip (about 107 MiB), the clip's decoder, the
// pictures and the programs the compiler builds (the first about 8 MiB). Where FFmpeg's libraries
// fitted only in part (14 to 21 MiB of room beyond the fit), or wholly with less than a program's
// compile left (35 to 44 MiB), the compiler once ended the process with SIGSEGV or SIGABRT; below
// and around those the clip was left out with a warning, or the frame drawn. The limits here are
// taken in those windows and beside them, at no thread up to three: the room beyond the fit is
// counted from the host's own warning, which states what it had mapped before the driver.
//
// Skipped in sanitizer builds, whose shadow memory does not fit an address-space limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/NestedPicturesTemplate.h"

using namespace TolvaneTest;

namespace {

const std::string kClipTemplate = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-sound";

// The driver's need without threads and each thread's, as the fit counts them.
constexpr long long kDriverMiB = 354;
constexpr long long kThreadMiB = 144;

HostLimits within(long long addressSpaceMiB) {
    HostLimits limits;
    limits.addressSpaceKiB = addressSpaceMiB << 10;
    limits.environment = "LP_NUM_THREADS=8 SDL_AUDIODRIVER=dummy";
    limits.timeoutSeconds = 120;
    return limits;
}

// MiB the host had mapped when it fitted the driver, from the warning of a run where eight threads
// do not fit ("..., 52 MiB of it in use"), written before anything is drawn; -1 when it does not
// say.
long long mappedBeforeTheDriver(const std::string& err) {
    const std::string says = " MiB (ulimit -v), ";
    const size_t at = err.find(says);
    if (at == std::string::npos) return -1;
    return std::stoll(err.substr(at + says.size()));
}

}  // namespace

TEST(HostCompilerRoom, AClipTemplateIsDrawnOrRefusedWithTheReasonWhereverTheFitLeavesLittleRoom) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    const std::string probe =
        "frame " + quoted(kClipTemplate) + " --frame 0 -o " + quoted(files.path("probe.png"));
    if (runHostLimited(within(1024), probe, files) == kLimitNotSet) {
        GTEST_SKIP() << "the shell cannot set the limits";
    }
    const long long mapped = mappedBeforeTheDriver(files.read("stderr"));
    ASSERT_GT(mapped, 0) << files.read("stderr");
    // Frame 35 (1.17 s) shows the clip: hit draws it to find the layers at a point, render from
    // it, preview plays to it.
    const std::string tpl = quoted(kClipTemplate);
    const std::string frame = "frame " + tpl + " --frame 35 -o " + quoted(files.path("out.png"));
    const std::string hit = "hit " + tpl + " --time 1.17 10 10";
    const std::string render =
        "render " + tpl + " --range 1.1:1.2 -o " + quoted(files.path("out.mp4"));
    const std::string preview = "preview " + tpl + " --headless --frames 36";
    struct Case {
        const std::string& arguments;
        int threads;
        long long roomMiB;  // beyond the fit
    };
    const Case cases[] = {
        {frame, 0, 2},    {frame, 0, 17}, {frame, 0, 21}, {frame, 0, 28},  {frame, 0, 36},
        {frame, 0, 40},   {frame, 0, 44}, {frame, 0, 50}, {frame, 1, 18},  {frame, 1, 38},
        {frame, 1, 42},   {frame, 1, 60}, {frame, 3, 16}, {frame, 3, 42},  {frame, 3, 44},
        {hit, 0, 17},     {hit, 0, 36},   {hit, 1, 38},   {render, 1, 40}, {render, 2, 138},
        {preview, 2, 42},
    };
    for (const Case& c : cases) {
        const long long limit = mapped + kDriverMiB + kThreadMiB * c.threads + c.roomMiB;
        const std::string command = c.arguments.substr(0, c.arguments.find(' '));
        SCOPED_TRACE(command + " within " + std::to_string(limit) + " MiB (" +
                     std::to_string(c.threads) + " threads, " + std::to_string(c.roomMiB) +
                     " MiB beyond)");
        std::remove(files.path("out.png").c_str());
        std::remove(files.path("out.mp4").c_str());
        const int code = runHostLimited(within(limit), c.arguments, files);
        if (code == kLimitNotSet) GTEST_SKIP() << "the shell cannot set the limits";
        const std::string err = files.read("stderr");
        // -1: ended by a signal.
        ASSERT_TRUE(code == 0 || code == 1) << code << "\n" << err;
        if (code == 0) {
            EXPECT_NE(files.read("stdout"), "") << err;
            if (command == "frame") {
                EXPECT_TRUE(files.exists("out.png")) << err;
            }
            if (command == "render") {
                EXPECT_TRUE(files.exists("out.mp4")) << err;
            }
            continue;
        }
        // The command's own line closes the run, naming what ran short.
        const std::string last = lastLine(err);
        EXPECT_EQ(last.rfind("tolvane " + command + ": ", 0), 0u) << err;
        EXPECT_TRUE(last.find("(ulimit -v)") != std::string::npos ||
                    last.find("out of memory") != std::string::npos)
            << err;
        EXPECT_EQ(files.read("stdout"), "");
        EXPECT_FALSE(files.exists("out.png"));
        EXPECT_FALSE(files.exists("out.mp4"));
    }
#endif
}

// A 16384 x 4096 frame showing a 16384 x 4096 precomposition: the driver sorts each draw into the
// 64 x 64 tiles of the picture it draws into, mapping up to 12 MiB for them at that size beside
// what it compiles. Within 3040 and 3060 MiB with eight rasterizer threads (taken where, on the
// machine this was measured on, the pictures fit and the room left for the draws' tiles did not)
// the driver once ended the process with SIGSEGV or SIGABRT; the frame is drawn or refused with
// the reason as its last line.
TEST(HostCompilerRoom, AFrameOverAHugePictureIsDrawnOrRefusedWithTheReason) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    NestedPictures whole;
    whole.levels = 1;
    CodecScratch files;
    files.write("data.json", NestedPicturesJson(whole));
    const std::string out = files.path("out.png");
    for (const long long limit : {3040LL, 3060LL}) {
        SCOPED_TRACE("frame within " + std::to_string(limit) + " MiB");
        std::remove(out.c_str());
        const int code = runHostLimited(
            within(limit), "frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(out),
            files);
        if (code == kLimitNotSet) GTEST_SKIP() << "the shell cannot set the limits";
        const std::string err = files.read("stderr");
        // -1: ended by a signal.
        ASSERT_TRUE(code == 0 || code == 1) << code << "\n" << err;
        EXPECT_EQ(files.exists("out.png"), code == 0) << err;
        if (code == 0) continue;
        const std::string last = lastLine(err);
        EXPECT_EQ(last.rfind("tolvane frame: cannot write " + out + ": ", 0), 0u) << err;
        EXPECT_TRUE(last.find("(ulimit -v)") != std::string::npos ||
                    last.find("no memory") != std::string::npos)
            << err;
    }
#endif
}
