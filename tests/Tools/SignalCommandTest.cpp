#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "InterruptGuard.h"
#include "SignalCleanup.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/ReverseClips.h"

namespace {

using TolvaneTest::quoted;
using TolvaneTest::runHost;

using TolvaneHost::SignalCleanup;
using TolvaneTest::CodecScratch;

// The id of a process that has ended and been reaped.
pid_t goneProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// Runs body in a child process and returns its exit code (-1 when a signal ended it).
template <typename Body>
int inChild(Body body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A terminating signal while a file is registered removes it and ends the process with
// 128 + the signal; a signal the process ignores (as under nohup) stays ignored.
TEST(HostSignals, CleanupRemovesTheFileAndExitsWithTheSignalsCode) {
    CodecScratch scratch;
    const struct {
        int signal;
        bool ignoredBefore;
        int exitCode;
        bool fileKept;
    } cases[] = {
        {SIGTERM, false, 143, false},
        {SIGHUP, false, 129, false},
        {SIGINT, false, 130, false},
        {SIGHUP, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        scratch.write("staging", "partial output");
        const std::string path = scratch.path("staging");
        EXPECT_EQ(inChild([&] {
                      if (c.ignoredBefore) signal(c.signal, SIG_IGN);
                      SignalCleanup cleanup(path);
                      raise(c.signal);
                      return 0;
                  }),
                  c.exitCode);
        EXPECT_EQ(scratch.exists("staging"), c.fileKept);
    }
}

// A command that cannot wind down after a signal (a thread that never lets it go) is ended by its
// guard two seconds later: its own staging files in the output's folder go, other files (another
// process's staging file among them) stay, its line is written and the exit code is 128 + the
// signal. A guard restored in time ends nothing.
TEST(HostSignals, AGuardEndsACommandThatCannotWindDown) {
    const struct {
        int signal;
        bool windsDown;
        int exitCode;
    } cases[] = {
        {SIGTERM, false, 143},
        {SIGINT, false, 130},
        {SIGTERM, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + (c.windsDown ? ", winds down" : ""));
        CodecScratch scratch;
        scratch.write("older.mp4", "older");
        scratch.write(".tolvane-stage-1-a1b2.part.mp4", "another process's");
        const std::string folder = scratch.folder(), err = scratch.path("err");
        EXPECT_EQ(inChild([&] {
                      if (!freopen(err.c_str(), "w", stderr)) return 1;
                      const std::string own =
                          folder + "/.tolvane-stage-" + std::to_string(getpid()) + "-c3d4.part.mp4";
                      FILE* staging = std::fopen(own.c_str(), "w");
                      if (staging == nullptr) return 1;
                      std::fclose(staging);
                      TolvaneHost::InterruptGuard guard;
                      guard.setForcedEnd("tolvane test: interrupted", folder);
                      raise(c.signal);
                      if (c.windsDown) {
                          guard.restore();
                          return 0;
                      }
                      for (;;) pause();
                  }),
                  c.exitCode);
        if (c.windsDown) {
            EXPECT_EQ(scratch.read("err"), "");
            continue;
        }
        EXPECT_EQ(scratch.read("err"), "tolvane test: interrupted\n");
        EXPECT_EQ(scratch.listing(), ".tolvane-stage-1-a1b2.part.mp4 err older.mp4");
    }
}

// Once the last cleanup goes, the signals are handled as before and nothing is removed.
TEST(HostSignals, CleanupGivesTheDefaultHandlingBack) {
    CodecScratch scratch;
    scratch.write("a", "1");
    scratch.write("b", "2");
    const std::string a = scratch.path("a"), b = scratch.path("b");
    EXPECT_EQ(inChild([&] {
                  auto* first = new SignalCleanup(a);
                  { SignalCleanup second(b); }
                  struct sigaction action {};
                  sigaction(SIGTERM, nullptr, &action);
                  if (action.sa_handler == SIG_DFL) return 1;  // still needed for the first
                  delete first;
                  sigaction(SIGTERM, nullptr, &action);
                  return action.sa_handler == SIG_DFL ? 0 : 2;
              }),
              0);
    EXPECT_EQ(scratch.listing(), "a b");
}

// SIGTERM and SIGHUP cancel an export like Ctrl-C: no output, no staging file, and the exit code
// 128 + the signal.
TEST(HostSignals, TermAndHangUpCancelAnExportAndLeaveNothing) {
    CodecScratch files;
    ReverseTest::writeClip(files.path("long.mp4"), ReverseTest::evenTimes(600), 600, true, 320,
                           240);
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        int errPipe[2];
        ASSERT_EQ(pipe(errPipe), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(errPipe[1], STDERR_FILENO);
            close(errPipe[0]);
            close(errPipe[1]);
            const std::string in = files.path("long.mp4"), out = files.path("out.mp4");
            execl(TOLVANE_HOST_PATH, "tolvane", "reverse", in.c_str(), "-o", out.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(errPipe[1]);
        // The host announces the export once its interrupt handler is in place.
        std::string err;
        char buffer[256];
        ssize_t n;
        while (err.find("reversing") == std::string::npos &&
               (n = read(errPipe[0], buffer, sizeof buffer)) > 0) {
            err.append(buffer, size_t(n));
        }
        kill(child, signal);
        while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, size_t(n));
        close(errPipe[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << err;
        EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
        EXPECT_EQ(files.listing(), "long.mp4");
    }
}

// What killed runs left goes at the next start: temporary folders under $TMPDIR, and staging
// files beside the next output written to their folder. A running process's are kept.
TEST(HostSignals, NextRunRemovesWhatKilledRunsLeft) {
    CodecScratch tmp, files, logs;
    const std::string gone = std::to_string(goneProcess());
    const std::string running = std::to_string(getpid());
    const std::string killedFolder = "tolvane-tmp-" + gone + "-Ab12Cd";
    ASSERT_EQ(mkdir(tmp.path(killedFolder).c_str(), 0700), 0);
    tmp.write(killedFolder + "/temp_video.mp4", std::string(4096, 'v'));
    ASSERT_EQ(mkdir(tmp.path("tolvane-tmp-" + running + "-Ef34Gh").c_str(), 0700), 0);
    files.write("ze.json", "{\"fps\": 30}");
    files.write(".tolvane-stage-" + gone + "-Qw12Er", std::string(4096, 'p'));
    files.write(".tolvane-stage-" + running + "-Ty34Ui", "being written");

    const std::string command = "TMPDIR=" + quoted(tmp.folder()) + " '" + TOLVANE_HOST_PATH +
                                "' pack " + quoted(files.path("ze.json")) + " -o " +
                                quoted(files.path("packed")) + " >" + quoted(logs.path("log")) +
                                " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << logs.read("log");
    EXPECT_EQ(tmp.listing(), "tolvane-tmp-" + running + "-Ef34Gh");
    EXPECT_FALSE(files.exists(".tolvane-stage-" + gone + "-Qw12Er"));
    EXPECT_TRUE(files.exists(".tolvane-stage-" + running + "-Ty34Ui"));
    EXPECT_TRUE(files.exists("packed"));
}

}  // namespace
