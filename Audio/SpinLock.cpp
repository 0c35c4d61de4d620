/*
 * Takes the lock by swapping 0 for 1 with acquire ordering, which pairs with the release store in
 * exit() so the previous holder's writes are visible.
 */
#include "Audio/SpinLock.h"

#include <thread>

namespace Tolvane::Audio {

namespace {
constexpr int kImmediateRetries = 20;
}

bool SpinLock::tryEnter() const noexcept {
    int expected = 0;
    return mLock.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                         std::memory_order_relaxed);
}

void SpinLock::enter() const noexcept {
    if (tryEnter()) return;
    for (int i = 0; i < kImmediateRetries; ++i)
        if (tryEnter()) return;
    while (!tryEnter()) std::this_thread::yield();
}

}  // namespace Tolvane::Audio
