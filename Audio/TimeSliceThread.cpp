#include "Audio/TimeSliceThread.h"

#include <algorithm>
#include <chrono>

#include "Audio/ScopedLock.h"

namespace Tolvane {
namespace Audio {

namespace {
// Longest idle wait; a notify (new client, moved client) ends it early.
constexpr int kMaxIdleWaitMs = 500;
// How long the destructor lets a running client call finish before cancelling the thread.
constexpr int kStopTimeoutMs = 2000;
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
        ScopedLock lock(listLock_);
        client->nextCallTime_ = nowMs() + millisecondsBeforeStarting;
        if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
    }
    notify();
}

void TimeSliceThread::removeTimeSliceClient(TimeSliceClient* client) {
    ScopedLock lock(listLock_);
    if (clientBeingCalled_ == client) {
        // Let the running call finish first, without holding the list while waiting.
        ScopedUnlock unlock(listLock_);
        ScopedLock callbackLock(callbackLock_);
        ScopedLock relock(listLock_);
        auto found = std::find(clients_.begin(), clients_.end(), client);
        if (found != clients_.end()) clients_.erase(found);
    } else {
        auto found = std::find(clients_.begin(), clients_.end(), client);
        if (found != clients_.end()) clients_.erase(found);
    }
}

void TimeSliceThread::moveToFrontOfQueue(TimeSliceClient* client) {
    {
        ScopedLock lock(listLock_);
        if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) return;
        const int64_t now = nowMs();
        // A client already due is picked up without waking the thread: it only sleeps when no
        // client is due (or for the 1 ms pause after a round).
        if (client->nextCallTime_ <= now) return;
        client->nextCallTime_ = now;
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
    ScopedLock lock(listLock_);
    return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

int TimeSliceThread::getNumClients() const {
    ScopedLock lock(listLock_);
    return static_cast<int>(clients_.size());
}

TimeSliceClient* TimeSliceThread::getClient(int index) const {
    ScopedLock lock(listLock_);
    if (index < 0 || index >= static_cast<int>(clients_.size())) return nullptr;
    return clients_[static_cast<size_t>(index)];
}

// The earliest-due client, scanning backwards from just before the rotating start index so that
// clients due at the same time take turns.
TimeSliceClient* TimeSliceThread::getNextClient(int index) const {
    const int count = static_cast<int>(clients_.size());
    TimeSliceClient* best = nullptr;
    for (int i = count - 1; i >= 0; --i) {
        TimeSliceClient* candidate = clients_[static_cast<size_t>((i + index) % count)];
        if (best == nullptr || candidate->nextCallTime_ < best->nextCallTime_) best = candidate;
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
            ScopedLock lock(listLock_);
            count = static_cast<int>(clients_.size());
            index = count > 0 ? (index + 1) % count : 0;
            if (TimeSliceClient* first = getNextClient(index)) dueTime = first->nextCallTime_;
        }

        if (count > 0) {
            const int64_t now = nowMs();
            if (dueTime > now) {
                timeToWait = static_cast<int>(std::min<int64_t>(kMaxIdleWaitMs, dueTime - now));
            } else {
                timeToWait = index == 0 ? 1 : 0;
                ScopedLock callback(callbackLock_);
                {
                    ScopedLock lock(listLock_);
                    clientBeingCalled_ = clients_.empty() ? nullptr : getNextClient(index);
                }
                if (clientBeingCalled_ != nullptr) {
                    const int msUntilNextCall = clientBeingCalled_->useTimeSlice();
                    ScopedLock lock(listLock_);
                    if (msUntilNextCall >= 0) {
                        clientBeingCalled_->nextCallTime_ = now + msUntilNextCall;
                    } else {
                        auto found = std::find(clients_.begin(), clients_.end(), clientBeingCalled_);
                        if (found != clients_.end()) clients_.erase(found);
                    }
                    clientBeingCalled_ = nullptr;
                }
            }
        }
        if (timeToWait > 0) wait(timeToWait);
    }
}

}  // namespace Audio
}  // namespace Tolvane
