#include "Render/Tree/Compositions/RenderThread.h"

#include "Render/Foundation/AllocationFailure.h"
#include "Render/Foundation/ThreadStart.h"

namespace Tolvane::Core {

namespace {

// Holds a count-one semaphore for a scope.
class Hold {
public:
    explicit Hold(Semaphore& lock) : mLock(lock) { mLock.wait(); }
    ~Hold() { mLock.signal(1); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Semaphore& mLock;
};

}  // namespace

RenderThread::RenderThread(const char* name)
    : mStart(std::make_unique<StartRecord>()), mWorker(std::make_unique<std::thread>()) {
    mStart->owner = this;
    // StartThread says why whenever it refuses, so started() tells the refusal.
    if (!StartThread(
            *mWorker, name, [this] { run(); }, &mStartFailure)) {
        // Nobody waits for a start that will not come.
        mStart->startSemaphore.signal(1);
    }
}

RenderThread::~RenderThread() {
    {
        Hold state(mStateLock);
        mQuit = true;
    }
    mWake.signal(1);
    threadJoin();
    // Tasks left in the queue and a pending call are dropped without running.
    mQueue.clear();
    mSlot = nullptr;
}

void RenderThread::run() {
    {
        Hold state(mStateLock);
        mStart->threadId = std::this_thread::get_id();
        mStart->started = true;
    }
    mStart->startSemaphore.signal(1);
    for (;;) {
        mWake.wait();
        Task call;
        {
            Hold state(mStateLock);
            if (mQuit) break;
            call = std::move(mSlot);
            mSlot = nullptr;
        }
        if (call) {
            RunSurvivingAllocationFailure(call, "drawing thread");
            mDone.signal(1);
            continue;
        }
        // Each wake-up handles at most one call or task. The run lock is taken before the task
        // leaves the queue, so a clearer that holds it knows no task sits between the two; the
        // lock order is run lock, then queue lock, also for a task that queues another.
        Hold running(mRunLock);
        Task task;
        {
            Hold queue(mQueueLock);
            if (mQueue.empty()) continue;
            task = std::move(mQueue.front().first);
            mQueue.pop_front();
        }
        if (task) RunSurvivingAllocationFailure(task, "drawing thread");
    }
}

void RenderThread::waitStarted() {
    bool started = false;
    {
        Hold state(mStateLock);
        started = mStart->started;
    }
    if (started) return;
    // Passed on at once, so that every later waiter gets through too.
    mStart->startSemaphore.wait();
    mStart->startSemaphore.signal(1);
}

bool RenderThread::onWorker() {
    waitStarted();
    Hold state(mStateLock);
    return mStart->threadId == std::this_thread::get_id();
}

void RenderThread::sync(Task task) {
    if (!task || !started()) return;
    if (onWorker()) {
        task();
        return;
    }
    Hold callers(mSyncCallers);
    mSlotLock.wait();
    {
        Hold state(mStateLock);
        mSlot = std::move(task);
    }
    mWake.signal(1);
    mDone.wait();
    mSlotLock.signal(1);
}

void RenderThread::async(Task task, bool clearable) {
    if (!started()) return;
    {
        Hold queue(mQueueLock);
        mQueue.emplace_back(std::move(task), clearable);
    }
    mWake.signal(1);
}

bool RenderThread::hasTask() {
    Hold queue(mQueueLock);
    return !mQueue.empty();
}

void RenderThread::clearAsyncQueue(bool waitRunning) {
    std::deque<std::pair<Task, bool>> dropped;
    {
        Hold queue(mQueueLock);
        std::deque<std::pair<Task, bool>> kept;
        for (auto& entry : mQueue) {
            (entry.second ? dropped : kept).push_back(std::move(entry));
        }
        mQueue.swap(kept);
    }
    // Dropped tasks are destroyed holding no lock: what they capture may queue work or open a
    // gate the running task waits for.
    dropped.clear();
    // On the worker (inside a task) the running task is the caller: no waiting for it.
    if (waitRunning && !onWorker()) waitForRunningTask();
}

void RenderThread::clearAllTask() {
    const bool worker = onWorker();
    // A synchronous call already posted runs to its end first. On the worker the call cannot
    // run before the current task ends, and its caller waits for it, so it stays posted.
    if (!worker) {
        mSlotLock.wait();
        mSlotLock.signal(1);
    }
    std::deque<std::pair<Task, bool>> dropped;
    {
        Hold queue(mQueueLock);
        dropped.swap(mQueue);
    }
    dropped.clear();
    // Waits for the task that is running (or has just left the queue) to end.
    if (!worker) waitForRunningTask();
}

void RenderThread::waitForRunningTask() {
    mRunLock.wait();
    mRunLock.signal(1);
}

std::thread::id RenderThread::getThreadID() {
    waitStarted();
    Hold state(mStateLock);
    return mStart->threadId;
}

void RenderThread::threadJoin() {
    if (!mWorker || !mWorker->joinable()) return;
    if (mWorker->get_id() == std::this_thread::get_id()) {
        // Destroyed from one of its own tasks: the worker ends by itself after that task.
        mWorker->detach();
        return;
    }
    mWorker->join();
}

}  // namespace Tolvane::Core
