// Codecs opened where the process may start few threads: the counts they are given for the room
// (a decoder a quarter of it beyond the threads kept for other work, an encoder all of it; the
// address space left bounds the room as well), the words naming what ran short, and, as the user
// nobody under a limit of one task, codecs left to choose that open without threads while ones
// asked for threads are refused naming the limit.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RenderPlatforms/Linux/Services/GL/ThreadRoom.h"
#include "RenderPlatforms/Linux/Services/Media/CodecThreadFit.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;

TEST(CodecThreadFit, CountsForTheRoom) {
    struct Case {
        const char* codec;
        int room, count;
    };
    // On 8 processors a decoder chooses 9 threads and libx264 12, which start 12 + 1 lookahead
    // + 2 in its pool = 15. 4 threads are kept: the decoder keeps its choice from 4 + 4 x 9 = 40
    // threads of room, the encoder from 4 + 15 = 19.
    const Case cases[] = {
        {"decoder", 40, 0},  {"decoder", 39, 8},  {"decoder", 12, 2},  {"decoder", 11, 1},
        {"decoder", 7, 1},   {"decoder", 0, 1},   {"encoder", 19, 0},  {"encoder", 18, 11},
        {"encoder", 17, 11}, {"encoder", 16, 11}, {"encoder", 15, 10}, {"encoder", 11, 6},
        {"encoder", 10, 5},  {"encoder", 7, 2},   {"encoder", 6, 1},   {"encoder", 0, 1},
    };
    for (const Case& c : cases) {
        const bool decoder = c.codec[0] == 'd';
        const int count = decoder
                              ? CodecThreadFit::choose(CodecThreadFit::decoderChoice(8), c.room,
                                                       CodecThreadFit::kDecoderShare,
                                                       CodecThreadFit::decoderThreadsStarted)
                              : CodecThreadFit::choose(CodecThreadFit::encoderChoice(8), c.room, 1,
                                                       CodecThreadFit::encoderThreadsStarted);
        EXPECT_EQ(count, c.count) << c.codec << " with room for " << c.room;
    }
}

TEST(CodecThreadFit, ThreadsInTheAddressSpaceLeft) {
    struct Case {
        int64_t limit, used, stack;
        int threads;
    };
    // Each thread takes its stack and 8 MiB, beside 64 MiB for the codec.
    const Case cases[] = {{-1, 5000, 8, ThreadRoom::kMaxMeasured},
                          {512, 150, 8, 18},
                          {512, 432, 8, 1},
                          {512, 433, 8, 0},
                          {300, 250, 8, 0},
                          {3072, 1000, 1024, 1},
                          {100000, 0, 8, ThreadRoom::kMaxMeasured}};
    for (const Case& c : cases) {
        EXPECT_EQ(CodecThreadFit::threadsInAddressSpace(c.limit, c.used, c.stack), c.threads)
            << c.limit << " " << c.used << " " << c.stack;
    }
}

TEST(ResourceShortage, WhatRanShortByTheFigures) {
    struct Case {
        int room;
        int64_t userLimit, limitMiB, usedMiB, stackMiB;
        int threads;
        const char* text;
    };
    const Case cases[] = {
        {0, 8, -1, 40, 8, 15, "this process may start no more threads (ulimit -u 8)"},
        {0, -1, 700, 40, 8, 15, "this process may start no more threads"},
        {1, 8, -1, 40, 8, 15, ""},
        {1, -1, 700, 488, 8, 15,
         "this process may map only 212 MiB more of its 700 MiB (ulimit -v)"},
        {1, -1, 700, 188, 8, 15, ""},
        {1, -1, 700, 800, 8, 0, "this process may map only 0 MiB more of its 700 MiB (ulimit -v)"},
        {1, -1, 3072, 1000, 1024, 3,
         "this process may map only 2072 MiB more of its 3072 MiB (ulimit -v), less than the "
         "stacks of its 3 threads, 1024 MiB each (ulimit -s)"},
        {1, -1, 3072, 1000, 1024, 2, ""},
        {1, -1, 500, 493, 8, 1,
         "this process may map only 7 MiB more of its 500 MiB (ulimit -v), less than a thread's "
         "stack of 8 MiB (ulimit -s)"},
    };
    for (const Case& c : cases) {
        ResourceShortage::Figures f;
        f.threadRoom = c.room;
        f.userLimit = c.userLimit;
        f.limitMiB = c.limitMiB;
        f.usedMiB = c.usedMiB;
        f.stackMiB = c.stackMiB;
        f.threads = c.threads;
        EXPECT_EQ(ResourceShortage::describe(f), c.text);
    }
}

namespace {

constexpr uid_t kNobody = 65534;

// Run as nobody in a process of its own whose user may start no task more; prints each check
// that failed and returns how many did.
int checkWithoutThreads(const std::string& folder) {
    const std::string clip = folder + "/clip.mp4";
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return 100;
    const struct rlimit one = {1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0 || ThreadRoom::measure(1) != 0) return 101;
    int failed = 0;
    const auto check = [&failed](bool ok, const std::string& what) {
        if (!ok) {
            std::fprintf(stderr, "%s\n", what.c_str());
            ++failed;
        }
    };
    const std::string refused = "this process may start no more threads (ulimit -u 1)";
    {
        VideoReaderOptions threads;
        threads.decoderThreads = 4;
        VideoReader reader;
        check(!reader.open(clip, threads), "the decoder opened with 4 threads");
        check(reader.openError() ==
                  "cannot open the video decoder: Resource temporarily "
                  "unavailable; " +
                      refused,
              "decoder: " + reader.openError());
        SampleBuffer frame;
        check(reader.open(clip) && reader.readNextFrame(frame) &&
                  frame.pixels.width() == MediaTest::kWidth,
              "the decoder left to choose did not read a frame: " + reader.openError());
    }
    MovieWriterSettings settings;
    settings.width = 16;
    settings.height = 16;
    settings.encoderThreads = 4;
    {
        MovieWriter writer;
        check(!writer.open(folder + "/threads.mp4", settings), "the encoder opened with 4 threads");
        check(writer.errorMessage() == "cannot open the H.264 encoder: " + refused,
              "encoder: " + writer.errorMessage());
    }
    settings.encoderThreads = 0;
    MovieWriter writer;
    std::vector<uint8_t> grey(16 * 16 * 4, 128);
    check(writer.open(folder + "/alone.mp4", settings) &&
              writer.appendVideoFrame(grey.data(), 16 * 4, MediaTime(0, 30)) && writer.finish(),
          "the encoder left to choose did not write: " + writer.errorMessage());
    return failed;
}

}  // namespace

TEST(CodecThreadFit, WithoutRoomCodecsOpenAloneAndRefusalsNameTheLimit) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may change to the user nobody";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test program starts anew for the statement, with no thread of other tests; the work
    // runs in a process of its own there, so that the folder is removed as root afterwards.
    EXPECT_EXIT(
        {
            // In /tmp, which the user nobody may reach whatever TMPDIR names.
            char name[] = "/tmp/codec-threads-XXXXXX";
            const std::string folder = mkdtemp(name) != nullptr ? name : "";
            int code = 102;
            if (!folder.empty() && chmod(folder.c_str(), 0777) == 0) {
                MediaTest::writeTestMovie(folder + "/clip.mp4");
                const pid_t child = fork();
                if (child == 0) _exit(checkWithoutThreads(folder));
                int status = 0;
                code = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
                           ? WEXITSTATUS(status)
                           : 103;
            }
            std::filesystem::remove_all(folder);
            std::exit(code);
        },
        testing::ExitedWithCode(0), "");
}
