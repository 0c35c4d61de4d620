// A counting semaphore, used as a mutex (count 1: the render manager's draw lock, the thread
// pool's locks) and as a wake-up counter (count 0). Any thread may wait or signal.
#pragma once

#include <cstdint>

#include "Render/Foundation/OSSemaphore.h"

namespace Tolvane::Core {

class Semaphore {
public:
    explicit Semaphore(uint64_t initialCount) : mSemaphore(initialCount) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    virtual ~Semaphore() = default;

    // Blocks until the count is positive and takes one.
    void wait() { mSemaphore.wait(); }
    // Takes one when the count is positive; never blocks.
    bool tryWait() { return mSemaphore.tryWait(); }
    // Adds n, waking as many waiters; n <= 0 does nothing.
    void signal(int n = 1) {
        if (n > 0) mSemaphore.signal(static_cast<uint64_t>(n));
    }

private:
    OSSemaphore mSemaphore;
};

}  // namespace Tolvane::Core
