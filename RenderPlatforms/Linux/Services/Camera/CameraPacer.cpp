/*
 * Hands out due times one period apart on the steady clock, with a mutex over the schedule and the
 * interrupt count that wait() and interrupt() share.
 */
#include "RenderPlatforms/Linux/Services/Camera/CameraPacer.h"

namespace Tolvane::Core {

namespace {
constexpr double kDefaultFrameRate = 30.0;
}  // namespace

CameraPacer::CameraPacer(double framesPerSecond) {
    const double fps = framesPerSecond >= 1.0 && framesPerSecond <= kMaxFrameRate
                           ? framesPerSecond
                           : kDefaultFrameRate;
    mPeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
}

bool CameraPacer::wait() {
    std::unique_lock<std::mutex> lock(mMutex);
    const Clock::time_point now = Clock::now();
    // Being late by up to one period keeps the schedule, so small delays do not lower the rate.
    if (!mStarted || now > mNext + mPeriod) {
        mStarted = true;
        mNext = now;
    }
    // Compared with the count at entry, an interrupt ends the waits in progress and leaves no flag
    // to clear.
    const uint64_t interrupts = mInterrupts;
    const bool due = !mWake.wait_until(lock, mNext, [&] { return mInterrupts != interrupts; });
    if (!due) return false;
    mNext += mPeriod;
    return true;
}

void CameraPacer::interrupt() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mInterrupts;
    }
    mWake.notify_all();
}

}  // namespace Tolvane::Core
