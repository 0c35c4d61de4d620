/*
 * Pairs a flag with a condition variable, so a signal sent before anyone waits is kept and the
 * next wait returns at once.
 */
#include "Audio/WaitableEvent.h"

#include <chrono>

namespace Tolvane::Audio {

bool WaitableEvent::wait(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mTriggered) {
        if (timeoutMs < 0) {
            mCondition.wait(lock, [this] { return mTriggered.load(); });
        } else {
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            if (!mCondition.wait_until(lock, deadline, [this] { return mTriggered.load(); }))
                return false;
        }
    }
    // The mutex is held here, so one woken thread consumes the signal and the others keep waiting.
    if (!mManualReset) mTriggered = false;
    return true;
}

void WaitableEvent::signal() const {
    std::lock_guard<std::mutex> lock(mMutex);
    mTriggered = true;
    mCondition.notify_all();
}

void WaitableEvent::reset() const { mTriggered = false; }

}  // namespace Tolvane::Audio
