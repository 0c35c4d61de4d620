// Every command that draws ends under a limit of the user's tasks (RLIMIT_NPROC, as `ulimit -u`
// or a container sets it): the GL driver is started with the rasterizer threads the user may
// still start, so that it never waits for one the system refused, and says so; a command whose
// own threads (or its libraries') are refused exits 1 naming why.
//
// Root is spared the limit, so the host runs as a user id of its own with nobody's group: the test
// must run as root to change to it, and is skipped where it cannot. The template and the clip are
// copied into the scratch folder, which that user may read and write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"

using namespace TolvaneTest;

namespace {

struct CommandCase {
    const char* name;
    std::string arguments;
    // True when the command needs no thread of its own: it draws its output whatever the limit.
    bool drawsAlone;
};

}  // namespace

TEST(HostProcessLimit, EveryCommandThatDrawsEndsAsAnUnprivilegedUser) {
    CodecScratch files;
    std::filesystem::copy(std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic", files.path("tpl"),
                          std::filesystem::copy_options::recursive);
    MediaTest::writeTestMovie(files.path("clip.mp4"));
    // Readable by the other user whatever the umask.
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(files.folder())) {
        fs::permissions(entry.path(),
                        entry.is_directory() ? fs::perms::others_read | fs::perms::others_exec
                                             : fs::perms::others_read,
                        fs::perm_options::add);
    }
    const std::string tpl = quoted(files.path("tpl"));
    const std::string clip = quoted(files.path("clip.mp4"));
    const std::vector<CommandCase> commands = {
        {"frame", "frame " + tpl + " --frame 0 -o " + quoted(files.path("f.png")), true},
        {"hit", "hit " + tpl + " --time 0 10 10", true},
        {"edit", "edit " + tpl + " --frame 0 -o " + quoted(files.path("e.png")), true},
        {"info", "info " + tpl, true},
        {"waveform", "waveform " + clip + " -o " + quoted(files.path("w.png")), true},
        {"preview", "preview " + tpl + " --headless --frames 3", false},
        {"render", "render " + tpl + " --range 0:0.5 -o " + quoted(files.path("r.mp4")), false},
        {"compose", "compose " + clip + " --range 0:0.5 -o " + quoted(files.path("c.mp4")), false},
        {"reverse", "reverse " + clip + " -o " + quoted(files.path("v.mp4")), false},
    };
    // One task (the host itself) up to room for the driver's threads beside the others.
    for (long long tasks : {1LL, 4LL, 24LL}) {
        for (const CommandCase& c : commands) {
            SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(tasks) + " tasks");
            HostLimits limits;
            limits.unprivileged = true;
            // An id of its own: the limit counts every process of the user, and other tests
            // run as nobody at the same time would take its tasks.
            limits.userId = 64996;
            limits.processLimit = tasks;
            limits.timeoutSeconds = 60;
            limits.environment =
                "LP_NUM_THREADS=8 SDL_AUDIODRIVER=dummy TMPDIR=" + quoted(files.folder());
#ifdef TOLVANE_TEST_SHADOW_MEMORY
            // The leak checker stops the process with a task of its own at the end, which the
            // limit would refuse.
            limits.environment += " ASAN_OPTIONS=detect_leaks=0";
#endif
            const int code = runHostLimited(limits, c.arguments, files);
            if (code == kUserNotSet)
                GTEST_SKIP() << "the host cannot be run as the unprivileged user nobody here";
            const std::string err = files.read("stderr");
            // Never a wait for a refused thread (the alarm would end it with a signal).
            ASSERT_NE(code, -1) << err;
            if (c.drawsAlone) {
                EXPECT_EQ(code, 0) << err;
            } else if (code != 0) {
                // The command's own line says what could not be done and why.
                EXPECT_EQ(code, 1) << err;
                const std::string line = lastLine(err);
                ASSERT_FALSE(line.empty()) << err;
                EXPECT_EQ(line.rfind(std::string("tolvane ") + c.name + ": ", 0), 0u) << err;
                EXPECT_NE(line.back(), ' ') << err;
                EXPECT_NE(line.find(": ", line.find(": ") + 2), std::string::npos) << err;
            }
            // The driver was started with no more threads than the user may start.
            if (code == 0 && c.drawsAlone && c.name != std::string("waveform")) {
                EXPECT_NE(err.find("The GL driver (llvmpipe) starts with "), std::string::npos)
                    << err;
                EXPECT_NE(err.find("(ulimit -u " + std::to_string(tasks) + ")"), std::string::npos)
                    << err;
            }
        }
    }
    EXPECT_TRUE(files.exists("f.png"));
    EXPECT_TRUE(files.exists("w.png"));
}
