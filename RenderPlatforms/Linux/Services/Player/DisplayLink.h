// The pacing timer of a live preview: while running, it queues a tick on the display thread every
// 1 / rate seconds (on a steady schedule, so a late tick does not shift the following ones). A
// tick is not queued while the previous one is still waiting, so a slow display thread skips
// ticks instead of piling them up, and a tick queued before invalidate() does nothing when it
// runs.
//
// Threads: start and invalidate from any thread, including the display thread itself (from inside
// a tick); the tick runs on the display thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Tolvane::Core {

class RenderThread;

class DisplayLink {
public:
    DisplayLink() = default;
    ~DisplayLink();  // invalidates
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Starts ticking at `rate` per second (after a first tick at once). False, with a log line,
    // for a rate that is not positive, while running, or when the system refuses the timer's
    // thread; `why`, when given, then takes "cannot start the display link thread: REASON".
    // Where no tick could be queued for kStarvedSeconds on end (each ran out of memory), the
    // timer stops and `starved`, when given, runs once on the timer's thread: nothing would be
    // drawn any more, and whoever waits for frames must hear of it. It must not allocate, nor
    // call this link.
    bool start(RenderThread& displayThread, double rate, std::function<void()> tick,
               std::string* why = nullptr, std::function<void()> starved = {});

    static constexpr double kStarvedSeconds = 2.0;
    // Stops the timer; returns once it will queue nothing more.
    void invalidate();
    bool running() const;

private:
    void timerLoop(RenderThread* displayThread, double rate,
                   std::shared_ptr<std::atomic<bool>> live);

    std::function<void()> mTick;
    std::function<void()> mStarved;
    std::thread mTimer;
    std::shared_ptr<std::atomic<bool>> mLive;  // the running session; false once invalidated
    std::shared_ptr<std::atomic<bool>> mPending;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::mutex mTimerMutex;  // serialises start and invalidate
};

}  // namespace Tolvane::Core
