#include "Render/Tree/Compositions/RenderThread.h"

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

RenderThread::RenderThread() : mStart(std::make_unique<StartRecord>()) {
    mStart->owner = this;
    mWorker = std::make_unique<std::thread>([this] { run(); });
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
            call();
            mDone.signal(1);
            continue;
        }
        // Each wake-up handles at most one call or task.
        Task task;
        {
            Hold queue(mQueueLock);
            if (mQueue.empty()) continue;
            task = std::move(mQueue.front().first);
            mQueue.pop_front();
        }
        Hold running(mRunLock);
        if (task) task();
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
    if (!task) return;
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
    auto keepUnclearable = [this] {
        std::deque<std::pair<Task, bool>> kept;
        for (auto& entry : mQueue) {
            if (!entry.second) kept.push_back(std::move(entry));
        }
        mQueue.swap(kept);
    };
    Hold queue(mQueueLock);
    // On the worker (inside a task) the running task is the caller: no waiting for it.
    if (waitRunning && !onWorker()) {
        Hold running(mRunLock);
        keepUnclearable();
    } else {
        keepUnclearable();
    }
}

void RenderThread::clearAllTask() {
    std::deque<std::pair<Task, bool>> dropped;
    if (onWorker()) {
        {
            Hold state(mStateLock);
            mSlot = nullptr;
        }
        Hold queue(mQueueLock);
        dropped.swap(mQueue);
        return;
    }
    // A synchronous call already posted runs to its end first.
    Hold slot(mSlotLock);
    {
        Hold state(mStateLock);
        mSlot = nullptr;
    }
    Hold queue(mQueueLock);
    Hold running(mRunLock);
    dropped.swap(mQueue);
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
