// A lock for very short critical sections that must not sleep (a ratio read on the audio thread):
// 0 free, 1 held.
#pragma once

#include <atomic>

#include "Audio/ScopedLock.h"

namespace Tolvane::Audio {

class SpinLock {
public:
    using ScopedLockType = GenericScopedLock<SpinLock>;

    SpinLock() noexcept = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    // One attempt, then 20 more at once, then attempts with a yield between them.
    void enter() const noexcept;
    bool tryEnter() const noexcept;
    void exit() const noexcept { mLock.store(0, std::memory_order_release); }

private:
    mutable std::atomic<int> mLock{0};
};

}  // namespace Tolvane::Audio
