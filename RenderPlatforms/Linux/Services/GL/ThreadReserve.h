// Threads started only to hold room for others: each waits until it is let go, and then ends.
// While they wait they count against every limit of the process's tasks (the user's RLIMIT_NPROC,
// a container's pids cgroup, the system's), so the room they hold cannot be taken by another
// process of the same user; letting them go hands it to the next threads this process starts.
// ThreadRoom measures with one; the GL display holds the threads its driver is about to start
// with one until the driver starts them.
//
// A thread that has been joined may still count against the limits for a moment after the C
// library reports its end: letting threads go also waits, briefly and with a bound, until the
// system no longer lists them.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace Tolvane::Core {

class ThreadReserve {
public:
    // Most threads one reserve holds.
    static constexpr int kMaxThreads = 80;
    // Stack of each held thread: small, so that the address space limits them no sooner than the
    // tasks do.
    static constexpr size_t kStackBytes = 64 * 1024;

    ThreadReserve() = default;
    ThreadReserve(const ThreadReserve&) = delete;
    ThreadReserve& operator=(const ThreadReserve&) = delete;
    // Lets every held thread go.
    ~ThreadReserve();

    // Starts threads until `most` are held (at most kMaxThreads) or the system refuses one; the
    // threads held then.
    int take(int most);
    // The threads held.
    int count() const { return mCount; }
    // Lets all but the first `kept` held threads go, and waits until they no longer count.
    void releaseBeyond(int kept);
    void release() { releaseBeyond(0); }

private:
    struct Held {
        ThreadReserve* reserve = nullptr;
        int index = 0;
        pid_t task = 0;  // the thread's task id, set by the thread before it waits
        pthread_t thread{};
    };

    static void* hold(void* argument);

    std::mutex mLock;
    std::condition_variable mChanged;
    // Threads with an index from here on end.
    int mKeep = kMaxThreads;
    // Threads that have set their task id.
    int mNamed = 0;
    int mCount = 0;
    std::array<Held, kMaxThreads> mHeld{};
};

}  // namespace Tolvane::Core
