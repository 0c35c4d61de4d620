/*
 * Runs the host program's reverse command as a separate process and judges it by what a caller can
 * see: exit code, the two output streams, and the files left in a scratch folder. Successful runs
 * are decoded again to check frame order. Failed and interrupted runs are checked for what they
 * must leave untouched. The first two tests go through runHost, while the last forks by itself
 * because it has to signal the program in mid-run.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/ReverseClips.h"

namespace {

using TolvaneTest::quoted;
using TolvaneTest::runHost;

using TolvaneTest::CodecScratch;

TEST(HostReverse, WritesTheClipBackwardsAndPrintsTheResult) {
    CodecScratch files;
    ReverseTest::writeClip(files.path("in.mp4"), ReverseTest::evenTimes(12), 12,
                           /*risingTone=*/true);
    ASSERT_EQ(
        runHost("reverse " + quoted(files.path("in.mp4")) + " -o " + quoted(files.path("out.mp4")),
                files.path("stdout"), files.path("stderr")),
        0)
        << files.read("stderr");
    EXPECT_EQ(files.read("stdout"),
              files.path("in.mp4") + " -> " + files.path("out.mp4") + " (reversed)\n");

    // At 60 frames per second: each of the clip's 12 frames twice, newest first.
    const ReverseTest::Frames frames = ReverseTest::readFrames(files.path("out.mp4"));
    // Fatal, because the loop below indexes 24 entries.
    ASSERT_EQ(frames.numbers.size(), 24u);
    // Integer division pairs the frames: k = 0 and 1 expect 11, k = 22 and 23 expect 0.
    for (int k = 0; k < 24; ++k) EXPECT_EQ(frames.numbers[k], 11 - k / 2) << "frame " << k;
    // The exact listing also fails on a leftover temporary file.
    EXPECT_EQ(files.listing(), "in.mp4 out.mp4 stderr stdout");
}

TEST(HostReverse, BadInputsExitWithOneAndBadCommandLinesWithTwo) {
    CodecScratch files;
    files.write("text.mp4", "not a movie");
    // Already quoted for the command line. Nothing exists at this path, so the runs using it show
    // that a failure creates no output.
    const std::string out = quoted(files.path("out.mp4"));
    // A failed run keeps what is at the output: an older file, a sound file that has no video.
    ReverseTest::writeWav(files.path("sound.wav"));
    files.write("older.mp4", "older");
    EXPECT_EQ(runHost("reverse " + quoted(files.path("sound.wav")) + " -o " +
                          quoted(files.path("older.mp4")),
                      files),
              1);
    EXPECT_NE(files.read("stderr").find("no video track"), std::string::npos)
        << files.read("stderr");
    EXPECT_EQ(files.read("older.mp4"), "older");
    // Neither the input itself (by any name) nor something other than a regular file (a named
    // pipe stands for devices too) is written.
    ReverseTest::writeClip(files.path("clip.mp4"), ReverseTest::evenTimes(3), 3, false);
    // A hard link is the same file under a different path, so comparing path strings would not
    // reveal that the output is the input.
    ASSERT_EQ(link(files.path("clip.mp4").c_str(), files.path("clip-link.mp4").c_str()), 0);
    ASSERT_EQ(mkfifo(files.path("pipe.mp4").c_str(), 0600), 0);
    for (const std::string& target : {files.path("clip-link.mp4"), files.path("pipe.mp4")}) {
        EXPECT_EQ(
            runHost("reverse " + quoted(files.path("clip.mp4")) + " -o " + quoted(target), files),
            1)
            << target;
    }
    struct stat status {};
    // Still a pipe, so it was not replaced by a regular file either. stat does not open it;
    // opening a pipe to read would block until a writer came.
    EXPECT_TRUE(stat(files.path("pipe.mp4").c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
    // Writing through the link would have changed this clip, since both names share one content.
    EXPECT_EQ(ReverseTest::readFrames(files.path("clip.mp4")).numbers.size(), 3u);
    for (const char* name : {"clip.mp4", "clip-link.mp4", "pipe.mp4", "sound.wav", "older.mp4"})
        unlink(files.path(name).c_str());

    EXPECT_EQ(runHost("reverse " + quoted(files.path("missing.mp4")) + " -o " + out,
                      files.path("stdout"), files.path("stderr")),
              1);
    EXPECT_NE(files.read("stderr").find("cannot read"), std::string::npos) << files.read("stderr");
    EXPECT_EQ(runHost("reverse " + quoted(files.path("text.mp4")) + " -o " + out,
                      files.path("stdout"), files.path("stderr")),
              1);
    EXPECT_NE(files.read("stderr").find("Output URL not set"), std::string::npos)
        << files.read("stderr");
    EXPECT_EQ(files.read("stdout"), "");
    EXPECT_FALSE(files.exists("out.mp4"));

    // In turn: no arguments, no -o, no input, two inputs, an unknown option. The test creates
    // neither a.mp4 nor b.mp4, yet expects 2 and not 1: the command line is judged before its
    // inputs.
    for (const std::string& arguments :
         {std::string("reverse"), "reverse " + out, "reverse -o " + out,
          "reverse a.mp4 b.mp4 -o " + out, "reverse a.mp4 -o " + out + " --fast"}) {
        EXPECT_EQ(runHost(arguments, files.path("stdout"), files.path("stderr")), 2) << arguments;
        EXPECT_NE(files.read("stderr").find("see 'tolvane reverse --help'"), std::string::npos)
            << arguments;
    }
}

// Ctrl-C cancels the export: exit code 130 and the older file at the output path untouched.
TEST(HostReverse, InterruptCancelsAndKeepsTheOlderOutput) {
    CodecScratch files;
    // Long enough that the export should still be running when the signal arrives; a finished one
    // would have replaced out.mp4.
    ReverseTest::writeClip(files.path("long.mp4"), ReverseTest::evenTimes(600), 600, true, 320,
                           240);
    files.write("out.mp4", "older");

    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        close(errPipe[1]);
        const std::string in = files.path("long.mp4"), out = files.path("out.mp4");
        // Started without a shell, so child is the host's own process id and the paths need no
        // quoting.
        execl(TOLVANE_HOST_PATH, "tolvane", "reverse", in.c_str(), "-o", out.c_str(),
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit keeps the forked copy from running the test program's
        // exit handlers, and 127 fails the check for 130.
        _exit(127);
    }
    // While the parent holds a write end, read never reports end of file and the draining loop
    // below would hang.
    close(errPipe[1]);
    // The host announces the export once its interrupt handler is in place.
    std::string err;
    char buffer[256];
    ssize_t n;
    // Text is accumulated because the word may be split between two reads. End of file stops the
    // loop if the host exits early.
    while (err.find("reversing") == std::string::npos &&
           (n = read(errPipe[0], buffer, sizeof buffer)) > 0) {
        err.append(buffer, size_t(n));
    }
    // The rest of stderr is drained before waitpid, as a host blocked on a full pipe would never
    // exit.
    kill(child, SIGINT);
    while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, size_t(n));
    close(errPipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The host must catch the signal and exit by itself; death by SIGINT would make WIFEXITED
    // false.
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 130) << err;
    EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
    EXPECT_EQ(files.read("out.mp4"), "older");
    // No stdout or stderr file here, since this run bypasses runHost, and no partial export left
    // behind.
    EXPECT_EQ(files.listing(), "long.mp4 out.mp4");
}

}  // namespace
