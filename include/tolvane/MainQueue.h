// The process-wide main queue: callbacks meant for the application's "main queue" (progress and
// completion reports of the tools, events of players and exporters) run here one at a time, in
// the order they were posted, never on a decoding, encoding or drawing thread.
//
// By default a thread of its own serves the queue, started when the first task is posted. A host
// with a loop of its own calls setDrainedByHost(true) before that and runs the tasks with drain()
// from its loop; the queue then starts no thread.
//
// Every method may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Tolvane::Core {

class MainQueue {
public:
    using Task = std::function<void()>;

    static MainQueue& shared();

    // Queues the task; it runs after every task posted before it.
    void async(Task task);

    // Makes the host responsible for running the tasks. False when the queue's own thread has
    // already started (it keeps serving the queue).
    bool setDrainedByHost(bool drainedByHost);
    bool isDrainedByHost() const;

    // Runs the tasks pending now (and those they post), waiting up to `wait` for the first one
    // when none is pending. Returns how many ran. For hosts that drain the queue themselves.
    size_t drain(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

    // Blocks until every task posted before the call has run. Must not be called from a task.
    void waitUntilIdle();

    // True on the thread that is running the queue's tasks.
    bool isCurrentThread() const;

    MainQueue() = default;
    ~MainQueue();  // stops the queue's own thread after its current task
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

private:
    void serve();
    // Runs the front task with the lock released; the lock is held again on return.
    void runFront(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Task> mTasks;
    std::thread mThread;
    std::thread::id mRunner;
    bool mDrainedByHost = false;
    bool mStopping = false;
    size_t mRunning = 0;  // tasks being run right now (0 or 1)
};

}  // namespace Tolvane::Core
