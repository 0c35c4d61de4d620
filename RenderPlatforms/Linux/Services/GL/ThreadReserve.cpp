#include "RenderPlatforms/Linux/Services/GL/ThreadReserve.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace Tolvane::Core {

namespace {

// Polls of the task list while waiting for ended threads to leave it, 100 microseconds apart:
// the system drops a thread from it within microseconds of its end, so the bound (a second) is
// met only on a machine that does not run the process at all meanwhile.
constexpr int kMostPolls = 10000;

// The path is made in a buffer of its own: this runs when the reserve is let go, from its
// destructor among others, which is also where a failure was just being measured because memory
// ran short; an allocation that failed there would end the process.
bool taskListed(pid_t task) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/task/%d", static_cast<int>(task));
    struct stat status;
    return stat(path, &status) == 0;
}

}  // namespace

ThreadReserve::~ThreadReserve() { release(); }

void* ThreadReserve::hold(void* argument) {
    Held* held = static_cast<Held*>(argument);
    ThreadReserve* reserve = held->reserve;
    std::unique_lock<std::mutex> lock(reserve->mLock);
    held->task = static_cast<pid_t>(syscall(SYS_gettid));
    ++reserve->mNamed;
    reserve->mChanged.notify_all();
    reserve->mChanged.wait(lock, [reserve, held] { return held->index >= reserve->mKeep; });
    return nullptr;
}

int ThreadReserve::take(int most) {
    most = std::clamp(most, 0, kMaxThreads);
    if (mCount >= most) return mCount;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return mCount;
    pthread_attr_setstacksize(&attributes, kStackBytes);
    {
        std::lock_guard<std::mutex> lock(mLock);
        mKeep = kMaxThreads;
    }
    while (mCount < most) {
        Held& held = mHeld[mCount];
        held.reserve = this;
        held.index = mCount;
        held.task = 0;
        if (pthread_create(&held.thread, &attributes, hold, &held) != 0) break;
        ++mCount;
    }
    pthread_attr_destroy(&attributes);
    return mCount;
}

void ThreadReserve::releaseBeyond(int kept) {
    kept = std::clamp(kept, 0, mCount);
    if (kept == mCount) return;
    {
        std::unique_lock<std::mutex> lock(mLock);
        // Every thread has its task id before any is let go, so that each can be looked for.
        mChanged.wait(lock, [this] { return mNamed >= mCount; });
        mKeep = kept;
    }
    mChanged.notify_all();
    for (int i = kept; i < mCount; ++i) pthread_join(mHeld[i].thread, nullptr);
    const struct timespec pause = {0, 100 * 1000};
    for (int i = kept, polls = 0; i < mCount && polls < kMostPolls;) {
        if (!taskListed(mHeld[i].task)) {
            ++i;
        } else {
            nanosleep(&pause, nullptr);
            ++polls;
        }
    }
    std::lock_guard<std::mutex> lock(mLock);
    mNamed = kept;
    mCount = kept;
}

}  // namespace Tolvane::Core
