// Paces a camera device at its frame rate: wait() returns when the next picture is due. A
// consumer that falls behind is not served a burst of late pictures: the schedule restarts from
// now. interrupt() wakes a wait in progress (the camera is stopping).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Tolvane::Core {

class CameraPacer {
public:
    // Rates outside 1..kMaxFrameRate are taken as 30.
    explicit CameraPacer(double framesPerSecond);

    // True when the next picture is due; false when interrupted first.
    bool wait();
    void interrupt();

    // The fastest pace asked of a device, in pictures per second.
    static constexpr double kMaxFrameRate = 240.0;

private:
    using Clock = std::chrono::steady_clock;

    std::mutex mMutex;
    std::condition_variable mWake;
    Clock::duration mPeriod;
    Clock::time_point mNext;
    bool mStarted = false;
    uint64_t mInterrupts = 0;
};

}  // namespace Tolvane::Core
