// Threads held to keep room for others: they count as the process's tasks while held, and the
// ones let go no longer count once that returns. The check that the GL driver started all its
// rasterizer threads counts the threads started since a note, and names the limit where short.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <thread>

#include "RenderPlatforms/Linux/Services/GL/DriverThreadStart.h"
#include "RenderPlatforms/Linux/Services/GL/ThreadReserve.h"

using Tolvane::Core::DriverThreadStart;
using Tolvane::Core::ThreadReserve;

namespace {

// The tasks the system lists for this process.
int tasks() {
    int count = 0;
    DIR* folder = opendir("/proc/self/task");
    if (folder == nullptr) return -1;
    while (const struct dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(folder);
    return count;
}

// The tasks of this process once a thread has started and ended: a runtime that starts a thread
// of its own beside the first one the process makes (ThreadSanitizer's) has started it by then.
int tasksOnceAThreadHasRun() {
    std::thread([] {}).join();
    return tasks();
}

}  // namespace

TEST(ThreadReserve, HeldThreadsCountAsTasksUntilTheyAreLetGo) {
    const int alone = tasksOnceAThreadHasRun();
    ASSERT_GT(alone, 0);
    {
        ThreadReserve reserve;
        EXPECT_EQ(reserve.take(6), 6);
        EXPECT_EQ(tasks(), alone + 6);
        // Taking again tops up to the number asked for, and never lets any go.
        EXPECT_EQ(reserve.take(4), 6);
        EXPECT_EQ(reserve.take(9), 9);
        EXPECT_EQ(tasks(), alone + 9);
        reserve.releaseBeyond(2);
        EXPECT_EQ(reserve.count(), 2);
        // Gone from the system's list, so no longer counted against any limit.
        EXPECT_EQ(tasks(), alone + 2);
        reserve.releaseBeyond(5);
        EXPECT_EQ(reserve.count(), 2);
        EXPECT_EQ(reserve.take(3), 3);
        EXPECT_EQ(tasks(), alone + 3);
    }
    EXPECT_EQ(tasks(), alone);
    ThreadReserve most;
    EXPECT_EQ(most.take(1000), ThreadReserve::kMaxThreads);
    EXPECT_EQ(most.take(-3), ThreadReserve::kMaxThreads);
    most.release();
    EXPECT_EQ(most.count(), 0);
    EXPECT_EQ(tasks(), alone);
}

TEST(DriverThreadStart, CountsTheThreadsStartedSinceTheNote) {
    ThreadReserve before;
    ASSERT_EQ(before.take(3), 3);
    DriverThreadStart start;
    // Not noted: cannot be told.
    EXPECT_EQ(start.startedSince(), -1);
    start.noteBefore();
    EXPECT_EQ(start.startedSince(), 0);
    // Threads that end after the note are not counted; ones started after it are.
    before.releaseBeyond(1);
    ThreadReserve after;
    ASSERT_EQ(after.take(4), 4);
    EXPECT_EQ(start.startedSince(), 4);
}

TEST(DriverThreadStart, AShortStartNamesWhatStartedAndTheLimit) {
    struct Case {
        int threads, started;
        int64_t userLimit;
        const char* says;
    };
    const Case cases[] = {
        {0, 0, 24, ""},
        {8, 8, 24, ""},
        {8, 17, -1, ""},
        {8, 3, 24,
         "the GL driver (llvmpipe) started 3 of its 8 rasterizer threads and cannot draw without "
         "the others: the system refused this process more threads (ulimit -u 24, which counts "
         "every process of its user)"},
        {1, 0, -1,
         "the GL driver (llvmpipe) started 0 of its 1 rasterizer thread and cannot draw without "
         "the others: the system refused this process more threads"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DriverThreadStart::problemFor(c.threads, c.started, c.userLimit), c.says)
            << c.threads << " " << c.started;
    }
}
