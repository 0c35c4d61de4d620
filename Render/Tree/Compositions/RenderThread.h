// A worker thread with two ways in: a synchronous call slot, through which another thread runs
// a function on the worker and waits for it to finish, and an asynchronous queue of functions
// the worker runs one at a time in order. Work that must happen on one thread (everything that
// touches one GL context) is handed to the worker from any other thread.
//
// A synchronous call runs ahead of every queued task that has not started; a task taken out of
// the queue runs to its end (the destructor does not interrupt it); tasks still queued at
// destruction are dropped without running. Every lock is a count-one Semaphore. Any thread may
// call any operation; the object must not be destroyed by one of its own tasks.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "Render/Foundation/Semaphore.h"

namespace Tolvane::Core {

class RenderThread {
public:
    using Task = std::function<void()>;

    // Starts the worker (its name, "drawing" by default, goes into startFailure). When the system
    // refuses the thread, started() is false and startFailure() says why; calls and tasks handed to
    // such an object are dropped unrun.
    explicit RenderThread(const char* name = "drawing");
    // Stops and joins the worker; pending tasks are discarded.
    virtual ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Runs the function on the worker and returns when it has run; on the worker itself it runs
    // at once. An empty function does nothing.
    void sync(Task task);
    // Appends the task to the queue; clearable tasks may be dropped by clearAsyncQueue.
    void async(Task task, bool clearable);
    bool hasTask();
    bool hasAsyncTasks() { return hasTask(); }
    // Drops the queued clearable tasks; waitRunning also waits for a running task to end. The
    // dropped tasks are destroyed before that wait, holding no lock.
    void clearAsyncQueue(bool waitRunning);
    // Drops every queued task and, off the worker, waits for the running task to end (a
    // synchronous call already posted runs first). On the worker it drops the queue only: a
    // synchronous call posted by another thread stays posted and runs after the current task.
    void clearAllTask();
    // The worker's id, once it has started.
    std::thread::id getThreadID();
    // Joins the worker when it can be joined (the destructor does so too).
    void threadJoin();
    bool started() const { return mStartFailure.empty(); }
    // "cannot start the NAME thread: REASON" when the worker could not be started.
    const std::string& startFailure() const { return mStartFailure; }

private:
    struct StartRecord {
        std::thread::id threadId;
        bool started = false;
        Semaphore startSemaphore{0};
        RenderThread* owner = nullptr;
    };

    void run();
    void waitStarted();
    bool onWorker();
    void waitForRunningTask();

    std::unique_ptr<StartRecord> mStart;
    std::unique_ptr<std::thread> mWorker;
    std::string mStartFailure;  // written once, by the constructor
    Semaphore mDone{0};
    Semaphore mSlotLock{1};
    Semaphore mSyncCallers{1};
    Semaphore mQueueLock{1};
    Semaphore mRunLock{1};
    Semaphore mWake{0};
    Task mSlot;
    std::deque<std::pair<Task, bool>> mQueue;
    bool mQuit = false;
    Semaphore mStateLock{1};  // guards mQuit, mSlot and the started flag between threads
};

}  // namespace Tolvane::Core
