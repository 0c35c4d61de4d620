// The platform counting semaphore behind Semaphore: a count guarded by a mutex, with a condition
// variable that waiters sleep on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Tolvane::Core {

class OSSemaphore {
public:
    explicit OSSemaphore(uint64_t initialCount) : mCount(initialCount) {}
    OSSemaphore(const OSSemaphore&) = delete;
    OSSemaphore& operator=(const OSSemaphore&) = delete;

    void wait() {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [this] { return mCount > 0; });
        --mCount;
    }

    bool tryWait() {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mCount == 0) return false;
        --mCount;
        return true;
    }

    // Notifies while holding the lock: a waiter cannot return (and perhaps destroy the
    // semaphore, as a "done" signal's owner does) until the signaller has let go of it.
    void signal(uint64_t n) {
        std::lock_guard<std::mutex> lock(mMutex);
        mCount += n;
        if (n == 1) {
            mCondition.notify_one();
        } else {
            mCondition.notify_all();
        }
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    uint64_t mCount;
};

}  // namespace Tolvane::Core
