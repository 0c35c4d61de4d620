// A fixed pool of three worker threads that runs queued tasks by priority. The source manager
// decodes media frames ahead of time with it.
//
// Threads: the owner (the drawing thread) starts, stops, adds and removes tasks; the workers
// take and run them. The queue is guarded by mTaskLock and the worker list by mThreadLock;
// mTaskSignal wakes workers once per added task and once more after every take that leaves tasks
// behind, so a wake-up may find the queue empty and simply waits again. Tasks run with no lock
// held and must lock their own shared data. After stop() only the tasks already running finish;
// queued tasks stay queued (start() runs them) until removeAllTask() or the destructor drops
// them unrun. A task that throws is not caught.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "Render/Foundation/Semaphore.h"

namespace Tolvane::Core {

// A smaller value runs earlier; any integer value may be used.
enum taskPriorityE : int32_t {
    TASK_PRIORITY_HIGHEST = 0,
    TASK_PRIORITY_HIGH = 1,
    TASK_PRIORITY_NORMAL = 2,  // tasks added without a priority
    TASK_PRIORITY_LOW = 3,
    TASK_PRIORITY_LOWEST = 4,
};

// Orders the task heap so that the smallest priority value is on top. Tasks of equal priority
// leave in heap order, not necessarily in the order they were added.
struct TaskPriorityCmp {
    template <typename Task>
    bool operator()(const Task& a, const Task& b) const {
        return a.first > b.first;
    }
};

class ThreadPool {
public:
    using Task = std::function<void()>;
    using PriorityTask = std::pair<taskPriorityE, Task>;
    static constexpr int kWorkerCount = 3;

    ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();

    // Creates the three workers; nothing when already running.
    void start();
    // Stops the workers after their current tasks and joins them; queued tasks stay queued.
    void stop();

    void addTask(Task task);
    void addTask(PriorityTask task);
    // Drops every queued task unrun; running tasks are not interrupted.
    void removeAllTask();

    // Stored only; the pool never calls it.
    void setCallBack(Task callBack) { mCallBack = std::move(callBack); }
    bool isWaitTask() const { return mWaitTask.load(); }
    void updateWaitState() {}

    bool isRunning() const { return mRunning.load(); }
    size_t threadCount();

private:
    void threadLoop();
    // The top task, or an empty one when the queue is empty or the pool is stopped.
    Task take();
    void removeThread();

    std::vector<std::unique_ptr<std::thread>> mThreads;
    std::vector<PriorityTask> mTasks;  // a heap ordered by TaskPriorityCmp
    std::atomic<bool> mWaitTask{false};
    Task mCallBack;
    std::atomic<bool> mRunning{false};
    Semaphore mThreadLock{1};
    Semaphore mTaskLock{1};
    Semaphore mTaskSignal{0};
};

// The calling thread's POSIX handle.
pthread_t RenderThreadGetThreadID();

}  // namespace Tolvane::Core
