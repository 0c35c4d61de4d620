/*
 * Runs posted tasks one after another, either on a thread of its own or on a host thread that
 * calls drain. The own thread starts with the first task posted, unless the host has claimed the
 * queue before that. Both ways go through runFront, and one mutex guards the queue, the mode and
 * the record of who is running.
 */
#include "tolvane/MainQueue.h"

#include <pthread.h>

#include <memory>
#include <utility>

#include "Render/Foundation/ThreadStart.h"

namespace Tolvane::Core {

MainQueue& MainQueue::shared() {
    static MainQueue queue;
    return queue;
}

// Tasks still queued are dropped, not run: serve returns as soon as it sees the flag. A task
// already running is waited for by the join.
MainQueue::~MainQueue() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    if (mThread.joinable()) mThread.join();
}

void MainQueue::async(Task task) {
    if (!task) return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping) return;
        mTasks.push_back(std::move(task));
        // A thread the system refuses leaves the task queued: a later call tries again, and
        // a host that drains the queue runs it.
        if (!mDrainedByHost && !mThread.joinable())
            StartThread(mThread, "main queue", [this] { serve(); });
    }
    mChanged.notify_all();
}

bool MainQueue::setDrainedByHost(bool drainedByHost) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Once the thread has started the mode is fixed, so true is returned only if the caller asked
    // for the mode already in force.
    if (mThread.joinable()) return !drainedByHost;
    mDrainedByHost = drainedByHost;
    return true;
}

bool MainQueue::isDrainedByHost() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDrainedByHost;
}

// Needs the lock held and a task in the queue, and returns with the lock held again. The lock is
// open while the task runs, so the task may post more. The previous runner is restored because a
// task can itself drain the queue and nest another call here.
void MainQueue::runFront(std::unique_lock<std::mutex>& lock) {
    Task task = std::move(mTasks.front());
    mTasks.pop_front();
    ++mRunning;
    const std::thread::id previous = mRunner;
    mRunner = std::this_thread::get_id();
    lock.unlock();
    task();
    task = nullptr;  // the task's captures are released outside the lock
    lock.lock();
    mRunner = previous;
    --mRunning;
    mChanged.notify_all();
}

void MainQueue::serve() {
    pthread_setname_np(pthread_self(), "tl.main.queue");
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [this] { return mStopping || !mTasks.empty(); });
        if (mStopping) return;
        runFront(lock);
    }
}

// Waits only for a first task; after that it runs until the queue is empty, including tasks posted
// meanwhile.
size_t MainQueue::drain(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mTasks.empty() && wait.count() > 0) {
        mChanged.wait_for(lock, wait, [this] { return mStopping || !mTasks.empty(); });
    }
    size_t ran = 0;
    while (!mTasks.empty() && !mStopping) {
        runFront(lock);
        ++ran;
    }
    return ran;
}

void MainQueue::waitUntilIdle() {
    // A marker task: when it has run, everything posted before it has run too.
    auto done = std::make_shared<bool>(false);
    async([this, done] {
        std::lock_guard<std::mutex> lock(mMutex);
        *done = true;
    });
    std::unique_lock<std::mutex> lock(mMutex);
    // In host mode the caller runs the tasks itself, up to the marker. An empty queue with the
    // marker not done means another thread is running it, and runFront's notification ends that
    // wait.
    if (mDrainedByHost) {
        while (!*done && !mStopping) {
            if (!mTasks.empty()) {
                runFront(lock);
            } else {
                mChanged.wait(lock);
            }
        }
        return;
    }
    mChanged.wait(lock, [&] { return *done || mStopping; });
}

bool MainQueue::isCurrentThread() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRunning > 0 && mRunner == std::this_thread::get_id();
}

}  // namespace Tolvane::Core
