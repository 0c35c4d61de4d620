/*
 * Checks the counting semaphore and the pool of three worker threads that runs queued tasks by
 * priority. Tasks report back through semaphores, and the test thread waits for those signals
 * instead of sleeping, so the results do not depend on timing. Tasks that block on a gate keep
 * workers busy while the queue is inspected; the gate has to be opened before stop(), which waits
 * for running tasks to end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Render/Foundation/Semaphore.h"
#include "Render/Foundation/ThreadPool.h"

using namespace Tolvane::Core;

namespace {

// Lower numbers run first, so 0 goes ahead of the tasks numbered 1 to 3.
ThreadPool::PriorityTask withPriority(int p, ThreadPool::Task task) {
    return ThreadPool::PriorityTask(static_cast<taskPriorityE>(p), std::move(task));
}

}  // namespace

TEST(Semaphore, CountsSignalsAndIgnoresNonPositiveOnes) {
    Semaphore s(0);
    s.signal(0);
    s.signal(-1);
    EXPECT_FALSE(s.tryWait());

    // The signals come before any waiter exists, so the count has to be stored: three waits pass
    // and the fourth attempt finds nothing left.
    s.signal(3);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            s.wait();
            ++passed;
        });
    for (auto& w : waiters) w.join();
    EXPECT_EQ(passed.load(), 3);
    EXPECT_FALSE(s.tryWait());

    // A waiter blocked first is released by a later signal.
    std::thread late([&] { s.wait(); });
    s.signal(1);
    late.join();

    Semaphore mutex(1);
    EXPECT_TRUE(mutex.tryWait());
    EXPECT_FALSE(mutex.tryWait());
    mutex.signal();
    EXPECT_TRUE(mutex.tryWait());
}

TEST(Semaphore, GuardsACounterAsAMutex) {
    Semaphore lock(1);
    // A plain long on purpose: without mutual exclusion, increments from the four threads could be
    // lost and the total fall short of 4 * 2000 = 8000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                lock.wait();
                ++counter;
                lock.signal(1);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8000);
}

// The waiter of a "done" signal may destroy the semaphore as soon as wait() returns; the
// signalling thread must no longer touch it by then (a ThreadSanitizer build reports a late touch).
TEST(Semaphore, WaiterMayDestroyItRightAfterTheSignal) {
    // Repeated because the overlap between signal() returning and the delete depends on
    // scheduling.
    for (int i = 0; i < 300; ++i) {
        auto* done = new Semaphore(0);
        std::thread signaller([done] { done->signal(1); });
        done->wait();
        delete done;
        // Joined after the delete, so the signaller may still be inside signal() when wait()
        // returns, which is the overlap being tested.
        signaller.join();
    }
}

// Two workers are held by top-priority gates, so the third takes the rest one by one, in
// priority order.
TEST(ThreadPool, RunsQueuedTasksByPriority) {
    ThreadPool pool;
    Semaphore gate(0), done(0);
    std::mutex lock;
    std::vector<int> order;
    // Everything is queued before start(), so priority and not arrival time decides the order.
    for (int i = 0; i < 2; ++i) pool.addTask(withPriority(0, [&] { gate.wait(); }));
    for (int p : {3, 1, 2}) {
        // The priority p is captured by value because the loop variable is gone by the time the
        // task runs.
        pool.addTask(withPriority(p, [&, p] {
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(p);
            done.signal(1);
        }));
    }
    pool.start();
    // Waits for the three ordered tasks while the gates still hold two workers. Opening the gates
    // earlier would let several workers run the ordered tasks at once and make the recorded order
    // unreliable.
    for (int i = 0; i < 3; ++i) done.wait();
    gate.signal(2);
    pool.stop();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ThreadPool, RunsTasksAddedFromSeveralThreadsOnItsWorkers) {
    ThreadPool pool;
    pool.start();
    pool.start();  // already running: still three workers
    EXPECT_EQ(pool.threadCount(), 3u);

    constexpr int kProducers = 4;
    constexpr int kTasksEach = 250;
    std::atomic<int> ran{0};
    Semaphore finished(0);
    std::mutex lock;
    std::set<std::thread::id> workerIds;
    std::set<std::thread::id> producerIds;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&] {
            {
                std::lock_guard<std::mutex> guard(lock);
                producerIds.insert(std::this_thread::get_id());
            }
            for (int i = 0; i < kTasksEach; ++i) {
                pool.addTask([&] {
                    {
                        // The set is shared by the workers and needs the lock; the atomic counter
                        // after this block does not.
                        std::lock_guard<std::mutex> guard(lock);
                        workerIds.insert(std::this_thread::get_id());
                    }
                    ++ran;
                    finished.signal(1);
                });
            }
        });
    }
    for (auto& p : producers) p.join();
    // One wait for each of the 4 * 250 = 1000 tasks, so they have all run before the pool is
    // stopped.
    for (int i = 0; i < kProducers * kTasksEach; ++i) finished.wait();
    pool.stop();
    EXPECT_EQ(ran.load(), kProducers * kTasksEach);
    // An upper bound and not an equality, because a fast worker may leave another without any
    // task.
    EXPECT_LE(workerIds.size(), 3u);
    for (const auto& id : workerIds) {
        EXPECT_EQ(producerIds.count(id), 0u);
        EXPECT_NE(id, std::this_thread::get_id());
    }
    EXPECT_EQ(pool.threadCount(), 0u);
}

TEST(ThreadPool, StopThenStartRunsQueuedTasksAgain) {
    ThreadPool pool;
    pool.start();
    pool.stop();  // idle workers end
    EXPECT_FALSE(pool.isRunning());
    EXPECT_EQ(pool.threadCount(), 0u);

    // Tasks queued while stopped wait, and run after the next start without a further add.
    std::atomic<int> ran{0};
    Semaphore finished(0);
    for (int i = 0; i < 5; ++i)
        pool.addTask([&] {
            ++ran;
            finished.signal(1);
        });
    pool.start();
    for (int i = 0; i < 5; ++i) finished.wait();
    EXPECT_EQ(ran.load(), 5);
    // A second stop and start shows that the pool can be restarted more than once.
    pool.stop();
    pool.start();
    pool.addTask([&] { finished.signal(1); });
    finished.wait();
}

TEST(ThreadPool, RemoveAllTaskDropsQueuedButNotRunningTasks) {
    ThreadPool pool;
    Semaphore gate(0), started(0);
    std::atomic<int> gatesDone{0};
    std::atomic<int> queuedRan{0};
    pool.start();
    for (int i = 0; i < 3; ++i)
        pool.addTask([&] {
            // Signalled from inside the task, so three waits prove that all three workers are held
            // and none can take the tasks queued next.
            started.signal(1);
            gate.wait();
            ++gatesDone;
        });
    for (int i = 0; i < 3; ++i) started.wait();  // every worker is busy

    auto token = std::make_shared<int>(0);
    for (int i = 0; i < 5; ++i) pool.addTask([&, token] { ++queuedRan; });
    // One reference here plus one in each of the five queued closures.
    EXPECT_EQ(token.use_count(), 6);
    pool.removeAllTask();
    EXPECT_EQ(token.use_count(), 1);  // dropped tasks are destroyed

    // Opened before stop(), which would otherwise wait for workers that never finish.
    gate.signal(3);
    pool.stop();
    EXPECT_EQ(gatesDone.load(), 3);
    EXPECT_EQ(queuedRan.load(), 0);
}

TEST(ThreadPool, DestructorDropsQueuedTasksUnrun) {
    // The reference count shows whether the queued closure was destroyed: it returns to 1 once the
    // pool is gone.
    auto token = std::make_shared<int>(0);
    std::atomic<int> ran{0};
    {
        ThreadPool pool;
        pool.addTask([&ran, token] { ++ran; });
        pool.setCallBack([] {});
        EXPECT_FALSE(pool.isWaitTask());
    }
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(token.use_count(), 1);

    // A running pool is stopped and joined by its destructor.
    {
        ThreadPool pool;
        pool.start();
    }
    EXPECT_NE(RenderThreadGetThreadID(), pthread_t());
}
