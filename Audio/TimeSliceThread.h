// One background thread shared by several clients, each called when it is due. The track
// manager's "audio buffer" thread fills the read-ahead of every track this way.
//
// callbackLock is held for the whole of one client call; removeTimeSliceClient takes it, so a
// removed client is never called again once the removal returns. A call that runs out of memory
// is tried again shortly; the thread lives on.
#pragma once

#include <atomic>
#include <vector>

#include "Audio/CriticalSection.h"
#include "Audio/Thread.h"
#include "Audio/TimeSliceClient.h"

namespace Tolvane::Audio {

class TimeSliceThread : public Thread {
public:
    explicit TimeSliceThread(const std::string& threadName);
    ~TimeSliceThread() override;

    void addTimeSliceClient(TimeSliceClient* client, int millisecondsBeforeStarting = 0);
    void removeTimeSliceClient(TimeSliceClient* client);
    // Makes a client in the list due at once and wakes the thread; a client being called is called
    // again at once after its call.
    void moveToFrontOfQueue(TimeSliceClient* client);
    void removeAllClients();
    bool contains(const TimeSliceClient* client) const;
    int getNumClients() const;
    TimeSliceClient* getClient(int index) const;

    void run() override;

private:
    TimeSliceClient* getNextClient(int index) const;
    static int64_t nowMs();

    CriticalSection mCallbackLock;
    CriticalSection mListLock;
    std::vector<TimeSliceClient*> mClients;
    TimeSliceClient* mClientBeingCalled = nullptr;
    std::atomic<int> mRemovalsWaiting{0};
    // moveToFrontOfQueue reached the client being called: its answer does not delay the next call.
    bool mCallAgain = false;
};

}  // namespace Tolvane::Audio
