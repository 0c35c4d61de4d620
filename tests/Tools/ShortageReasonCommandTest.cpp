// Exports where threads or address space are short: `compose` and `reverse` of a 2 s clip fit
// their decoders' and encoders' threads to what the user may still start and are written under
// a limit of 16 tasks or 8, where the codecs' own choice (24 threads on 8 processors) would be
// refused (or, where another process of the user takes the tasks meanwhile, say what could not
// start); a thread refused for want of tasks, and media libraries that do not fit the address
// space, are named with the limit that ran short; and a reverse of a file that is not a video
// says so.
//
// The limit of tasks spares root, so those runs are as user ids of their own with nobody's group
// (skipped where the test cannot change to them); the address-space runs are skipped in sanitizer
// builds, whose shadow memory does not fit a limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"

using namespace TolvaneTest;

namespace {

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// A run as a user id of its own (with nobody's group) within `tasks` tasks, its temporary files in
// the test's folder. The limit of tasks counts every process of the user, so each test has an id
// that no other test runs as: a test run as nobody at the same time cannot take its tasks.
HostLimits unprivilegedWithin(long long tasks, unsigned userId, const CodecScratch& files) {
    HostLimits limits;
    limits.unprivileged = true;
    limits.userId = userId;
    limits.processLimit = tasks;
    limits.timeoutSeconds = 60;
    limits.environment = "TMPDIR=" + quoted(files.folder());
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    limits.environment += " ASAN_OPTIONS=detect_leaks=0";
#endif
    return limits;
}

}  // namespace

TEST(HostShortageReason, ComposeAndReverseOfATwoSecondClipFitTheTasksTheyMayStart) {
    CodecScratch files;
    // 60 frames at 30 per second, with sound; tall enough that the codecs' own choice is not
    // held down by the picture's rows.
    MediaTest::MovieOptions options;
    options.width = 320;
    options.height = 240;
    MediaTest::writeTestMovie(files.path("clip.mp4"), options);
    std::filesystem::permissions(files.path("clip.mp4"), std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    const std::string clip = quoted(files.path("clip.mp4"));
    for (long long tasks : {16LL, 8LL}) {
        for (const std::string command : {"compose", "reverse"}) {
            SCOPED_TRACE(command + " within " + std::to_string(tasks) + " tasks");
            const HostLimits limits = unprivilegedWithin(tasks, 64997, files);
            const int code = runHostLimited(
                limits, command + " " + clip + " -o " + quoted(files.path("o.mp4")), files);
            if (code == kUserNotSet)
                GTEST_SKIP() << "the host cannot be run as the unprivileged user nobody here";
            const std::string err = files.read("stderr");
            ASSERT_NE(code, -1) << err;
            if (code == 0) {
                EXPECT_GT(MediaTest::readVideoFrames(files.path("o.mp4")).size(), 0u);
                std::filesystem::remove(files.path("o.mp4"));
                continue;
            }
            // The user's tasks are counted across the machine: another process of the user may
            // leave too few even for the command's own threads. Such a failure names the
            // thread refused or what ran short, never FFmpeg's generic text.
            EXPECT_EQ(code, 1) << err;
            const std::string line = lastLine(err);
            EXPECT_TRUE(line.find("(ulimit -u " + std::to_string(tasks) + ")") !=
                            std::string::npos ||
                        line.find(" thread: Resource temporarily unavailable") != std::string::npos)
                << err;
            EXPECT_FALSE(files.exists("o.mp4"));
        }
    }
}

// Within one task no thread starts: the export's own thread is refused, and the line says why.
TEST(HostShortageReason, AThreadRefusedForWantOfTasksNamesTheLimit) {
    CodecScratch files;
    MediaTest::writeTestMovie(files.path("clip.mp4"));
    std::filesystem::permissions(files.path("clip.mp4"), std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    const std::string clip = quoted(files.path("clip.mp4"));
    for (const std::string command : {"compose", "reverse"}) {
        SCOPED_TRACE(command);
        const HostLimits limits = unprivilegedWithin(1, 64998, files);
        const int code = runHostLimited(
            limits, command + " " + clip + " -o " + quoted(files.path("o.mp4")), files);
        if (code == kUserNotSet)
            GTEST_SKIP() << "the host cannot be run as the unprivileged user nobody here";
        const std::string err = files.read("stderr");
        EXPECT_EQ(code, 1) << err;
        const std::string line = lastLine(err);
        EXPECT_TRUE(startsWith(line, "tolvane " + command + ": ")) << err;
        const std::string end =
            " thread: Resource temporarily unavailable; this process may start no more threads "
            "(ulimit -u 1)";
        EXPECT_TRUE(line.size() > end.size() &&
                    line.compare(line.size() - end.size(), end.size(), end) == 0)
            << err;
        EXPECT_FALSE(files.exists("o.mp4"));
    }
}

TEST(HostShortageReason, AReverseSaysWhatItsInputLacks) {
    CodecScratch files;
    files.write("text.mp4", "these are words, not pictures\n");
    files.write("empty.mp4", "");
    for (const char* name : {"text.mp4", "empty.mp4"}) {
        SCOPED_TRACE(name);
        const std::string input = files.path(name);
        EXPECT_EQ(runHost("reverse " + quoted(input) + " -o " + quoted(files.path("o.mp4")), files),
                  1);
        EXPECT_EQ(lastLine(files.read("stderr")),
                  "tolvane reverse: cannot reverse " + input + ": it is not a video")
            << files.read("stderr");
        EXPECT_FALSE(files.exists("o.mp4"));
    }
}

// Within 100 MiB the host starts but FFmpeg and the libraries it links do not fit.
TEST(HostShortageReason, MediaLibrariesThatDoNotFitNameTheAddressSpace) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    MediaTest::writeTestMovie(files.path("clip.mp4"));
    const std::string clip = files.path("clip.mp4");
    HostLimits limits;
    limits.addressSpaceKiB = 100 << 10;
    const int code = runHostLimited(
        limits, "reverse " + quoted(clip) + " -o " + quoted(files.path("o.mp4")), files);
    if (code == kLimitNotSet) GTEST_SKIP() << "the shell cannot set the limit";
    const std::string err = files.read("stderr");
    EXPECT_EQ(code, 1) << err;
    const std::string line = lastLine(err);
    const std::string failed = "tolvane reverse: cannot reverse " + clip +
                               ": FFmpeg cannot be loaded: the address space ran short, this "
                               "process may map only ";
    EXPECT_TRUE(startsWith(line, failed)) << err;
    EXPECT_NE(line.find(" MiB more of its 100 MiB (ulimit -v): ", failed.size()), std::string::npos)
        << err;
    EXPECT_FALSE(files.exists("o.mp4"));
#endif
}
