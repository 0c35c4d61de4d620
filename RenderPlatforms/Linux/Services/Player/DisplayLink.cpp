#include "RenderPlatforms/Linux/Services/Player/DisplayLink.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Render/Foundation/AllocationFailure.h"
#include "Render/Foundation/ThreadStart.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderThread.h"

namespace Tolvane::Core {

DisplayLink::~DisplayLink() { invalidate(); }

bool DisplayLink::start(RenderThread& displayThread, double rate, std::function<void()> tick,
                        std::string* why, std::function<void()> starved) {
    std::lock_guard<std::mutex> timerLock(mTimerMutex);
    if (!(rate > 0) || !tick) {
        ZELogError("DisplayLink: unusable rate %f", rate);
        return false;
    }
    if (mTimer.joinable()) {
        ZELogError("DisplayLink: already running");
        return false;
    }
    mTick = std::move(tick);
    mStarved = std::move(starved);
    auto live = std::make_shared<std::atomic<bool>>(true);
    mPending = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLive = live;
    }
    if (StartThread(
            mTimer, "display link",
            [this, &displayThread, rate, live] { timerLoop(&displayThread, rate, live); }, why)) {
        return true;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mLive.reset();
    return false;
}

void DisplayLink::invalidate() {
    std::lock_guard<std::mutex> timerLock(mTimerMutex);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mLive) mLive->store(false);
        mWake.notify_all();
    }
    if (mTimer.joinable()) mTimer.join();
    std::lock_guard<std::mutex> lock(mMutex);
    mLive.reset();
}

bool DisplayLink::running() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLive && mLive->load();
}

void DisplayLink::timerLoop(RenderThread* displayThread, double rate,
                            std::shared_ptr<std::atomic<bool>> live) {
    using Clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    auto next = Clock::now();
    std::shared_ptr<std::atomic<bool>> pending = mPending;
    std::function<void()> tick = mTick;
    std::function<void()> starved = mStarved;
    // Ticks that could not be queued one after the other, and how many of them starve the link.
    int unqueued = 0;
    const int starvedAfter = std::max(1, static_cast<int>(std::ceil(rate * kStarvedSeconds)));
    std::unique_lock<std::mutex> lock(mMutex);
    while (live->load()) {
        if (!pending->exchange(true)) {
            // Queuing the tick allocates: where memory has run out this tick is skipped, as one
            // a slow display thread has not taken yet is, and the next period tries again.
            bool queued = false;
            auto queue = [&] {
                displayThread->async(
                    [live, pending, tick] {
                        pending->store(false);
                        if (live->load()) tick();
                    },
                    true);
                queued = true;
            };
            RunSurvivingAllocationFailure(queue, "display link");
            if (queued) {
                unqueued = 0;
            } else {
                pending->store(false);
                if (++unqueued >= starvedAfter) {
                    // Memory has not come back: nothing would be drawn any more.
                    live->store(false);
                    if (starved) starved();
                    return;
                }
            }
        }
        next += period;
        const auto now = Clock::now();
        // After a long stall the schedule starts again from now rather than firing a burst.
        if (next < now - period) next = now;
        mWake.wait_until(lock, next, [&live] { return !live->load(); });
    }
}

}  // namespace Tolvane::Core
