#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Render/Foundation/Semaphore.h"
#include "Render/Tree/Compositions/RenderThread.h"

using namespace Tolvane::Core;

TEST(RenderThread, SyncRunsOnTheWorkerAndNestsWithoutWaitingForItself) {
    RenderThread worker;
    const std::thread::id workerId = worker.getThreadID();
    EXPECT_NE(workerId, std::this_thread::get_id());
    std::thread::id ranOn;
    bool nestedRan = false;
    worker.sync([&] {
        ranOn = std::this_thread::get_id();
        worker.sync([&] { nestedRan = std::this_thread::get_id() == workerId; });
    });
    EXPECT_EQ(ranOn, workerId);
    EXPECT_TRUE(nestedRan);
}

TEST(RenderThread, TasksRunInOrderAndClearingKeepsUnclearableOnes) {
    RenderThread worker;
    Semaphore gate(0);
    std::vector<int> order;
    // The first task holds the worker so that the next three stay queued.
    worker.async([&] { gate.wait(); }, false);
    worker.async([&] { order.push_back(1); }, true);
    worker.async([&] { order.push_back(2); }, false);
    worker.async([&] { order.push_back(3); }, true);
    worker.clearAsyncQueue(false);
    gate.signal(1);
    // A synchronous call runs ahead of queued tasks: wait for the queue to empty, then for the
    // worker to come back from the last task.
    while (worker.hasAsyncTasks()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.sync([] {});
    EXPECT_EQ(order, std::vector<int>{2});
}

namespace {

// Opens a gate when the last copy of the task holding it is destroyed.
struct OpensGateWhenDropped {
    explicit OpensGateWhenDropped(Semaphore& gate) : mGate(gate) {}
    ~OpensGateWhenDropped() { mGate.signal(1); }
    Semaphore& mGate;
};

}  // namespace

// The running task waits for a gate that only the dropping of a queued task opens, so the
// clearing call must drop the queue (outside its locks) before it waits for the running task;
// that task then queues a follow-up, which must not deadlock against the waiting clearer.
TEST(RenderThread, ClearAllWaitsForTheRunningTaskAndDropsTheQueue) {
    struct Case {
        const char* name;
        bool clearAll;
        std::vector<char> survivors;
    };
    const Case cases[] = {
        {"clearAllTask drops every queued task", true, {}},
        {"clearAsyncQueue(true) keeps the unclearable one", false, {'A'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderThread worker;
        Semaphore started(0);
        Semaphore gate(0);
        Semaphore followUpRan(0);
        std::atomic<bool> finished{false};
        std::vector<char> ran;
        worker.async(
            [&] {
                started.signal(1);
                gate.wait();
                worker.async([&] { followUpRan.signal(1); }, false);
                finished = true;
            },
            false);
        auto opener = std::make_shared<OpensGateWhenDropped>(gate);
        worker.async([&] { ran.push_back('A'); }, false);
        worker.async([&ran, opener] { ran.push_back('B'); }, true);
        opener.reset();
        started.wait();
        if (c.clearAll) {
            worker.clearAllTask();
        } else {
            worker.clearAsyncQueue(true);
        }
        EXPECT_TRUE(finished.load());
        followUpRan.wait();
        EXPECT_EQ(ran, c.survivors);
    }
}

// A task that clears the queue on the worker leaves a synchronous call posted by another thread
// in place: that call runs after the task, and its caller returns.
TEST(RenderThread, ClearAllOnTheWorkerKeepsAPostedSyncCall) {
    RenderThread worker;
    Semaphore started(0);
    Semaphore gate(0);
    std::atomic<bool> syncRan{false};
    std::atomic<int> queuedRan{0};
    worker.async(
        [&] {
            started.signal(1);
            gate.wait();
            worker.clearAllTask();
        },
        false);
    worker.async([&] { ++queuedRan; }, false);
    started.wait();
    std::thread caller([&] { worker.sync([&] { syncRan = true; }); });
    // Gives the caller time to post its call; the outcome checked below holds whichever comes
    // first, the post or the clearing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.signal(1);
    caller.join();
    EXPECT_TRUE(syncRan.load());
    worker.sync([] {});
    EXPECT_EQ(queuedRan.load(), 0);
}

TEST(RenderThread, DestructionDropsQueuedTasks) {
    std::atomic<int> ran{0};
    Semaphore gate(0);
    std::thread opener;
    {
        RenderThread worker;
        worker.async([&] { gate.wait(); }, false);
        for (int i = 0; i < 5; ++i) worker.async([&] { ++ran; }, false);
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate.signal(1);
        });
        // The destructor waits for the running task; the five queued ones never run.
    }
    opener.join();
    EXPECT_EQ(ran.load(), 0);
}

// A call or a task whose allocation fails (an input asking for more memory than the process may
// have) ends there; the worker goes on serving, and the process is not terminated.
TEST(RenderThread, AnAllocationFailureEndsOnlyTheCallItHappensIn) {
    RenderThread worker;
    // The caller of a synchronous call is let go as when the call returns.
    worker.sync([] { throw std::bad_alloc(); });
    // A size past what a container can hold at all fails the same way.
    worker.sync([] { std::vector<double>().reserve(static_cast<size_t>(-1)); });
    std::atomic<bool> queuedRan{false};
    worker.async([] { throw std::bad_alloc(); }, false);
    worker.async([] { throw std::length_error("too long"); }, false);
    worker.async([&] { queuedRan = true; }, false);
    while (worker.hasAsyncTasks()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.sync([] {});
    EXPECT_TRUE(queuedRan);
    bool ran = false;
    worker.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}
