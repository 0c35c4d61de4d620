#include "Render/Foundation/ThreadPool.h"

#include <algorithm>
#include <system_error>

#include "Render/Foundation/AllocationFailure.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

ThreadPool::ThreadPool() = default;

ThreadPool::~ThreadPool() {
    if (mRunning.exchange(false)) mTaskSignal.signal(kWorkerCount);
    removeThread();
}

void ThreadPool::start() {
    if (mRunning.exchange(true)) return;
    mThreadLock.wait();
    for (int i = 0; i < kWorkerCount; ++i) {
        try {
            mThreads.push_back(std::make_unique<std::thread>(&ThreadPool::threadLoop, this));
        } catch (const std::system_error& e) {
            ZELogError("thread constructor failed: %s", e.what());
            break;
        }
    }
    if (mThreads.empty()) mRunning = false;
    mThreadLock.signal(1);
    // Tasks left queued by stop() may have had their wake-ups consumed by the workers that were
    // ending; one wake-up restarts the chain (every take that leaves tasks behind signals again).
    mTaskLock.wait();
    const bool pending = !mTasks.empty();
    mTaskLock.signal(1);
    if (pending) mTaskSignal.signal(1);
}

void ThreadPool::stop() {
    mRunning = false;
    mTaskSignal.signal(kWorkerCount);
    removeThread();
}

void ThreadPool::removeThread() {
    mThreadLock.wait();
    for (auto& thread : mThreads) {
        if (!thread->joinable()) continue;
        // A task that stops its own pool cannot join the thread it runs on.
        if (thread->get_id() == std::this_thread::get_id()) {
            thread->detach();
        } else {
            thread->join();
        }
    }
    mThreads.clear();
    mThreadLock.signal(1);
}

size_t ThreadPool::threadCount() {
    mThreadLock.wait();
    size_t n = mThreads.size();
    mThreadLock.signal(1);
    return n;
}

void ThreadPool::addTask(Task task) {
    addTask(PriorityTask(TASK_PRIORITY_NORMAL, std::move(task)));
}

void ThreadPool::addTask(PriorityTask task) {
    mTaskLock.wait();
    mTasks.push_back(std::move(task));
    std::push_heap(mTasks.begin(), mTasks.end(), TaskPriorityCmp());
    mTaskLock.signal(1);
    mTaskSignal.signal(1);
}

ThreadPool::Task ThreadPool::take() {
    Task task;
    mTaskLock.wait();
    if (!mTasks.empty() && mRunning) {
        std::pop_heap(mTasks.begin(), mTasks.end(), TaskPriorityCmp());
        task = std::move(mTasks.back().second);
        mTasks.pop_back();
        if (!mTasks.empty()) mTaskSignal.signal(1);
    }
    mTaskLock.signal(1);
    return task;
}

void ThreadPool::removeAllTask() {
    std::vector<PriorityTask> dropped;
    mTaskLock.wait();
    dropped.swap(mTasks);
    mTaskLock.signal(1);
    // The tasks (and whatever they captured) are destroyed here, outside the lock.
}

void ThreadPool::threadLoop() {
    while (mRunning) {
        mTaskSignal.wait();
        mWaitTask = false;
        Task task = take();
        if (task && mRunning) RunSurvivingAllocationFailure(task, "thread pool");
    }
}

pthread_t RenderThreadGetThreadID() { return pthread_self(); }

}  // namespace Tolvane::Core
