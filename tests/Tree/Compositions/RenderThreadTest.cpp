#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST(RenderThread, ClearAllWaitsForTheRunningTaskAndDropsTheQueue) {
    std::atomic<int> ran{0};
    RenderThread worker;
    Semaphore gate(0);
    worker.async([&] { gate.wait(); }, false);
    worker.async([&] { ++ran; }, false);
    worker.async([&] { ++ran; }, true);
    // clearAllTask holds the queue while it waits for the running task, so nothing queued can
    // start in between.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.signal(1);
    });
    worker.clearAllTask();
    opener.join();
    EXPECT_FALSE(worker.hasAsyncTasks());
    worker.sync([] {});
    EXPECT_EQ(ran.load(), 0);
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
