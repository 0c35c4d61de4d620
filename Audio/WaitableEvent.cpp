#include "Audio/WaitableEvent.h"

#include <chrono>

namespace Tolvane {
namespace Audio {

bool WaitableEvent::wait(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!triggered_) {
        if (timeoutMs < 0) {
            condition_.wait(lock, [this] { return triggered_.load(); });
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            if (!condition_.wait_until(lock, deadline, [this] { return triggered_.load(); })) return false;
        }
    }
    if (!manualReset_) triggered_ = false;
    return true;
}

void WaitableEvent::signal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    triggered_ = true;
    condition_.notify_all();
}

void WaitableEvent::reset() const { triggered_ = false; }

}  // namespace Audio
}  // namespace Tolvane
