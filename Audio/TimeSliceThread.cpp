#include "Audio/TimeSliceThread.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "Audio/ScopedLock.h"

namespace Tolvane::Audio {

namespace {
// Longest idle wait; a notify (new client, moved client) ends it early.
constexpr int kMaxIdleWaitMs = 500;
// How long the destructor lets a running client call finish before cancelling the thread.
constexpr int kStopTimeoutMs = 2000;
// When a client whose call ran out of memory is called again.
constexpr int kRetryAfterFailureMs = 20;
}  // namespace

TimeSliceThread::TimeSliceThread(const std::string& threadName) : Thread(threadName, 0) {}

TimeSliceThread::~TimeSliceThread() { stopThread(kStopTimeoutMs); }

int64_t TimeSliceThread::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TimeSliceThread::addTimeSliceClient(TimeSliceClient* client, int millisecondsBeforeStarting) {
    if (client == nullptr) return;
    {
        ScopedLock lock(mListLock);
        client->mNextCallTime = nowMs() + millisecondsBeforeStarting;
        if (std::find(mClients.begin(), mClients.end(), client) == mClients.end())
            mClients.push_back(client);
    }
    notify();
}

void TimeSliceThread::removeTimeSliceClient(TimeSliceClient* client) {
    ScopedLock lock(mListLock);
    if (mClientBeingCalled == client) {
        // Let the running call finish first, without holding the list while waiting.
        ScopedUnlock unlock(mListLock);
        // Counted, so that the thread pauses after the running call and lets this wait end even
        // while a client keeps asking to be called again at once.
        mRemovalsWaiting.fetch_add(1, std::memory_order_acq_rel);
        ScopedLock callbackLock(mCallbackLock);
        mRemovalsWaiting.fetch_sub(1, std::memory_order_acq_rel);
        ScopedLock relock(mListLock);
        auto found = std::find(mClients.begin(), mClients.end(), client);
        if (found != mClients.end()) mClients.erase(found);
    } else {
        auto found = std::find(mClients.begin(), mClients.end(), client);
        if (found != mClients.end()) mClients.erase(found);
    }
}

void TimeSliceThread::moveToFrontOfQueue(TimeSliceClient* client) {
    {
        ScopedLock lock(mListLock);
        if (std::find(mClients.begin(), mClients.end(), client) == mClients.end()) return;
        // A client being called is called again at once, whatever it answers.
        if (client == mClientBeingCalled) {
            mCallAgain = true;
            return;
        }
        const int64_t now = nowMs();
        // A client already due is picked up without waking the thread: it only sleeps when no
        // client is due (or for the 1 ms pause after a round in which no client answered 0).
        if (client->mNextCallTime <= now) return;
        client->mNextCallTime = now;
    }
    notify();
}

void TimeSliceThread::removeAllClients() {
    for (;;) {
        TimeSliceClient* client = getClient(0);
        if (client == nullptr) break;
        removeTimeSliceClient(client);
    }
}

bool TimeSliceThread::contains(const TimeSliceClient* client) const {
    ScopedLock lock(mListLock);
    return std::find(mClients.begin(), mClients.end(), client) != mClients.end();
}

int TimeSliceThread::getNumClients() const {
    ScopedLock lock(mListLock);
    return static_cast<int>(mClients.size());
}

TimeSliceClient* TimeSliceThread::getClient(int index) const {
    ScopedLock lock(mListLock);
    if (index < 0 || index >= static_cast<int>(mClients.size())) return nullptr;
    return mClients[static_cast<size_t>(index)];
}

// The earliest-due client, scanning backwards from just before the rotating start index so that
// clients due at the same time take turns.
TimeSliceClient* TimeSliceThread::getNextClient(int index) const {
    const int count = static_cast<int>(mClients.size());
    TimeSliceClient* best = nullptr;
    for (int i = count - 1; i >= 0; --i) {
        TimeSliceClient* candidate = mClients[static_cast<size_t>((i + index) % count)];
        if (best == nullptr || candidate->mNextCallTime < best->mNextCallTime) best = candidate;
    }
    return best;
}

void TimeSliceThread::run() {
    int index = 0;
    while (!threadShouldExit()) {
        int timeToWait = kMaxIdleWaitMs;
        int64_t dueTime = 0;
        int count;
        {
            ScopedLock lock(mListLock);
            count = static_cast<int>(mClients.size());
            index = count > 0 ? (index + 1) % count : 0;
            if (TimeSliceClient* first = getNextClient(index)) dueTime = first->mNextCallTime;
        }

        if (count > 0) {
            const int64_t now = nowMs();
            if (dueTime > now) {
                timeToWait = static_cast<int>(std::min<int64_t>(kMaxIdleWaitMs, dueTime - now));
            } else {
                timeToWait = index == 0 ? 1 : 0;
                ScopedLock callback(mCallbackLock);
                {
                    ScopedLock lock(mListLock);
                    mClientBeingCalled = mClients.empty() ? nullptr : getNextClient(index);
                    mCallAgain = false;
                }
                if (mClientBeingCalled != nullptr) {
                    int msUntilNextCall = kRetryAfterFailureMs;
                    try {
                        msUntilNextCall = mClientBeingCalled->useTimeSlice();
                    } catch (const std::bad_alloc&) {
                        // Memory ran short in the client's work: it is called again a little
                        // later, and the thread goes on serving its other clients rather than
                        // ending with the exception.
                    }
                    // A client asking to be called again at once has work waiting: no pause
                    // after the round, unless a removal waits for the callback lock.
                    if (mRemovalsWaiting.load(std::memory_order_acquire) > 0)
                        timeToWait = 1;
                    else if (msUntilNextCall == 0)
                        timeToWait = 0;
                    ScopedLock lock(mListLock);
                    if (mCallAgain && msUntilNextCall > 0) msUntilNextCall = 0;
                    if (msUntilNextCall >= 0) {
                        mClientBeingCalled->mNextCallTime = now + msUntilNextCall;
                    } else {
                        auto found =
                            std::find(mClients.begin(), mClients.end(), mClientBeingCalled);
                        if (found != mClients.end()) mClients.erase(found);
                    }
                    mClientBeingCalled = nullptr;
                }
            }
        }
        if (timeToWait > 0) wait(timeToWait);
    }
}

}  // namespace Tolvane::Audio
