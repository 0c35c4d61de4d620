// Drawing commands of one user started together under a limit of that user's tasks (RLIMIT_NPROC,
// as `ulimit -u` or a container's pids limit sets it) each end: with their picture, or with exit
// code 1 and a last line naming the limit. None waits for ever for a GL driver thread another
// of the processes took between the measure of the room and the driver's start.
//
// Root is spared the limit, so the hosts run as an unprivileged user of their own (no other test
// runs as it, so that only these processes share its limit): the test must run as root, and is
// skipped where it cannot change user. Each host has an alarm that ends it with a signal after
// two minutes, which fails the test rather than hanging the suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"

using namespace TolvaneTest;

namespace {

// A user id no account has, so no other process counts against its limit.
constexpr unsigned kUserId = 64999;

struct Round {
    int processes;
    long long tasks;
    const char* command;  // "frame" or "hit"
};

}  // namespace

TEST(HostSharedProcessLimit, DrawingCommandsStartedTogetherEachEndWithTheirOutputOrTheLimit) {
    CodecScratch shared;
    namespace fs = std::filesystem;
    fs::copy(std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic", shared.path("tpl"),
             fs::copy_options::recursive);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(shared.folder())) {
        fs::permissions(entry.path(),
                        entry.is_directory() ? fs::perms::others_read | fs::perms::others_exec
                                             : fs::perms::others_read,
                        fs::perm_options::add);
    }
    fs::permissions(shared.folder(), fs::perms::others_exec, fs::perm_options::add);
    const std::string tpl = quoted(shared.path("tpl"));
    // Eight rasterizer threads take 17 tasks: three or six processes at once cannot all have
    // them within 40 or 24, and each measures the room while the others start theirs.
    const Round rounds[] = {{3, 40, "frame"}, {6, 24, "frame"}, {6, 24, "hit"}, {4, 12, "frame"}};
    for (const Round& round : rounds) {
        std::vector<CodecScratch> runs(round.processes);
        std::vector<int> codes(round.processes, 0);
        std::vector<std::thread> started;
        for (int i = 0; i < round.processes; ++i) {
            started.emplace_back([&, i] {
                HostLimits limits;
                limits.unprivileged = true;
                limits.userId = kUserId;
                limits.processLimit = round.tasks;
                limits.timeoutSeconds = 120;
                limits.environment = "LP_NUM_THREADS=8 TMPDIR=" + quoted(runs[i].folder());
#ifdef TOLVANE_TEST_SHADOW_MEMORY
                // The leak checker stops the process with a task of its own at the end, which
                // the limit may refuse.
                limits.environment += " ASAN_OPTIONS=detect_leaks=0";
#endif
                const std::string arguments =
                    round.command == std::string("frame")
                        ? "frame " + tpl + " --frame 0 -o " + quoted(runs[i].path("f.png"))
                        : "hit " + tpl + " --time 0 10 10";
                codes[i] = runHostLimited(limits, arguments, runs[i]);
            });
        }
        for (std::thread& thread : started) thread.join();
        int ran = 0;
        for (int i = 0; i < round.processes; ++i) {
            SCOPED_TRACE(std::to_string(round.processes) + " x " + round.command + " within " +
                         std::to_string(round.tasks) + " tasks, process " + std::to_string(i));
            if (codes[i] == kUserNotSet)
                GTEST_SKIP() << "the host cannot be run as an unprivileged user here";
            const std::string err = runs[i].read("stderr");
            // The limit may refuse the shell, or its exec of the host, before the host runs at
            // all (a process of a user already over it cannot exec); the host never exits so.
            if (codes[i] == 126 || codes[i] == 127) continue;
            ++ran;
            // -1: a signal, the alarm of a host that waited among them.
            ASSERT_TRUE(codes[i] == 0 || codes[i] == 1) << codes[i] << "\n" << err;
            if (codes[i] == 0) {
                if (round.command == std::string("frame")) {
                    EXPECT_TRUE(runs[i].exists("f.png"));
                } else {
                    EXPECT_NE(runs[i].read("stdout"), "");
                }
            } else {
                const std::string line = lastLine(err);
                EXPECT_EQ(line.rfind(std::string("tolvane ") + round.command + ": ", 0), 0u) << err;
                EXPECT_NE(line.find("(ulimit -u " + std::to_string(round.tasks)), std::string::npos)
                    << err;
                EXPECT_FALSE(runs[i].exists("f.png"));
            }
        }
        EXPECT_GT(ran, 0) << "no host of the round ran";
    }
}
