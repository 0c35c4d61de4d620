/*
 * Exercises a task queue in its two modes: running tasks on a thread of its own, and leaving them
 * for a host that calls `drain()`. Tasks are posted with `async()`, and their effects are checked
 * after `waitUntilIdle()` or `drain()` has returned. The host has to claim the queue before its
 * own thread has run, which the last test pins down.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "tolvane/MainQueue.h"

using Tolvane::Core::MainQueue;

namespace {

TEST(MainQueue, ItsOwnThreadRunsTasksInOrderOffTheCallersThread) {
    MainQueue queue;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<bool> onCaller{false}, current{true};
    const std::thread::id caller = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i) {
        // `i` is copied because the loop moves on before the task may run; the other locals are
        // captured by reference and stay alive because the test waits for the queue below.
        queue.async([&, i] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
            if (std::this_thread::get_id() == caller) onCaller = true;
            if (!queue.isCurrentThread()) current = false;
        });
    }
    queue.waitUntilIdle();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(onCaller.load());
    EXPECT_TRUE(current.load());
    EXPECT_FALSE(queue.isCurrentThread());
}

TEST(MainQueue, AHostDrainsItFromItsOwnLoop) {
    MainQueue queue;
    ASSERT_TRUE(queue.setDrainedByHost(true));
    std::vector<int> order;
    queue.async([&] { order.push_back(1); });
    queue.async([&] {
        order.push_back(2);
        EXPECT_TRUE(queue.isCurrentThread());
        queue.async([&] { order.push_back(3); });  // posted by a task: runs in the same drain
    });
    EXPECT_TRUE(order.empty());  // nothing runs until the host drains
    // Two tasks were waiting and the second posts a third while the drain runs, so the count is 3.
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.drain(), 0u);

    // A task posted from another thread while the host waits in drain.
    std::thread poster([&] { queue.async([&] { order.push_back(4); }); });
    poster.join();
    EXPECT_EQ(queue.drain(std::chrono::milliseconds(1)), 1u);
    EXPECT_EQ(order.back(), 4);
    queue.async([&] { order.push_back(5); });
    queue.waitUntilIdle();  // runs the pending tasks itself
    EXPECT_EQ(order.back(), 5);
}

TEST(MainQueue, TheHostCannotTakeOverOnceItsThreadRuns) {
    MainQueue queue;
    queue.async([] {});
    queue.waitUntilIdle();
    EXPECT_FALSE(queue.setDrainedByHost(true));
    EXPECT_FALSE(queue.isDrainedByHost());
    // Asking for the mode the queue is already in succeeds.
    EXPECT_TRUE(queue.setDrainedByHost(false));
}

}  // namespace
