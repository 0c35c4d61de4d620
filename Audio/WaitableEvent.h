// An event threads can wait on. Auto-reset events let one wait through per signal; manual-reset
// events stay signalled until reset.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Tolvane::Audio {

class WaitableEvent {
public:
    explicit WaitableEvent(bool manualReset = false) noexcept : mManualReset(manualReset) {}

    WaitableEvent(const WaitableEvent&) = delete;
    WaitableEvent& operator=(const WaitableEvent&) = delete;

    // Waits until signalled or timeoutMs have passed (negative: no limit); true when signalled.
    bool wait(int timeoutMs = -1) const;
    void signal() const;
    void reset() const;

private:
    const bool mManualReset;
    mutable std::mutex mMutex;
    mutable std::condition_variable mCondition;
    mutable std::atomic<bool> mTriggered{false};
};

}  // namespace Tolvane::Audio
