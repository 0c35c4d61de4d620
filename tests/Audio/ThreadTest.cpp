/*
 * Exercises events, locks, threads and the time-slice scheduler with real threads and short
 * sleeps. Helper clients and a looping thread publish what they see through atomics, and the test
 * thread polls these with a deadline, so a hang in a polled step becomes a failure. The scheduler
 * tests rely on the number a client returns: the milliseconds until its next call, or a negative
 * value to be dropped. Answers of ten seconds outlast every five-second wait, so an early second
 * call must have another cause.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "Audio/CriticalSection.h"
#include "Audio/ScopedLock.h"
#include "Audio/SpinLock.h"
#include "Audio/Thread.h"
#include "Audio/TimeSliceThread.h"
#include "Audio/WaitableEvent.h"

using namespace Tolvane::Audio;

namespace {

// Gives the same answer on every call and records the calls. The counters are atomic because the
// scheduler's thread writes them while the test thread reads.
class CountingClient : public TimeSliceClient {
public:
    explicit CountingClient(int answer) : mAnswer(answer) {}
    int useTimeSlice() override {
        // Counted before the signal, so a test released by called already sees this call in the
        // count.
        ++calls;
        called.signal();
        if (sleepMs > 0) {
            // True only during the sleep, which lets a test act while a call is known to be
            // running.
            inside = true;
            Thread::sleep(sleepMs);
            inside = false;
        }
        return mAnswer;
    }
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    // A plain int read on the scheduler's thread, so set it before adding the client.
    int sleepMs = 0;
    WaitableEvent called;

private:
    int mAnswer;
};

class LoopingThread : public Thread {
public:
    LoopingThread() : Thread("test loop") {}
    // Stops the thread here, while the flags that run() writes still exist; by the time the base
    // destructor runs they are gone.
    ~LoopingThread() override { stopThread(-1); }
    void run() override {
        seenSelf = getCurrentThread() == this;
        while (!threadShouldExit()) wait(1000);
        // Reached only once the loop has seen the exit request, so the static query, which has to
        // find the current thread by itself, should agree.
        sawExitRequest = currentThreadShouldExit();
    }
    std::atomic<bool> seenSelf{false};
    std::atomic<bool> sawExitRequest{false};
};

// Checks the condition before the clock, so it is tested at least once even with a timeout of 0.
// The steady clock keeps the deadline unaffected by changes to the system time. Conditions are
// polled from the test thread and should read only atomics or locked state.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(Threads, WaitableEventAutoAndManualReset) {
    WaitableEvent automatic(false);
    automatic.signal();
    EXPECT_TRUE(automatic.wait(0));
    EXPECT_FALSE(automatic.wait(10));  // consumed by the first wait

    // With manual reset a wait leaves the signal set, so both waits succeed until reset() clears
    // it.
    WaitableEvent manual(true);
    manual.signal();
    EXPECT_TRUE(manual.wait(0));
    EXPECT_TRUE(manual.wait(0));
    manual.reset();
    EXPECT_FALSE(manual.wait(10));

    WaitableEvent crossThread;
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        crossThread.signal();
    });
    // Waits without a time limit. A signal sent before the wait begins is kept, so the order of
    // the two threads does not matter.
    EXPECT_TRUE(crossThread.wait(-1));
    signaller.join();
}

TEST(Threads, LocksSerialiseConcurrentIncrements) {
    CriticalSection section;
    SpinLock spin;
    // Deliberately plain ints: if a lock let two threads in together, increments could be lost and
    // the total fall short of 4 * 20000 = 80000.
    int sectionCount = 0;
    int spinCount = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                {
                    ScopedLock outer(section);
                    // The same thread enters twice, which would deadlock with a lock that is not
                    // recursive. The spin lock is taken only once per pass.
                    ScopedLock inner(section);  // recursive
                    ++sectionCount;
                }
                SpinLock::ScopedLockType lock(spin);
                ++spinCount;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(sectionCount, 80000);
    EXPECT_EQ(spinCount, 80000);
    // The workers have ended, so this succeeds only if every nested enter was matched by an exit.
    EXPECT_TRUE(section.tryEnter());
    section.exit();
}

TEST(Threads, ThreadStartsKnowsItselfAndStops) {
    LoopingThread thread;
    EXPECT_EQ(Thread::getCurrentThread(), nullptr);  // not a Thread-started thread
    thread.startThread(-1);
    EXPECT_EQ(thread.getPriority(), 9);
    ASSERT_TRUE(thread.isThreadRunning());
    // The flag is set on the new thread, possibly some time after startThread returns, so it is
    // polled.
    ASSERT_TRUE(waitUntil([&] { return thread.seenSelf.load(); }, 5000));
    // The limit is longer than the loop's one-second wait, so the request is noticed in time even
    // if nothing wakes that wait.
    EXPECT_TRUE(thread.stopThread(5000));
    EXPECT_FALSE(thread.isThreadRunning());
    EXPECT_TRUE(thread.sawExitRequest);

    thread.startThread();  // restartable
    EXPECT_TRUE(thread.isThreadRunning());
    EXPECT_TRUE(thread.stopThread(5000));
}

TEST(Threads, TimeSliceThreadCallsClientsWhenDue) {
    TimeSliceThread thread("time slice test");
    CountingClient fast(1);
    CountingClient slow(10000);
    thread.addTimeSliceClient(&fast);
    thread.addTimeSliceClient(&slow);
    thread.startThread();

    ASSERT_TRUE(slow.called.wait(5000));
    // Twenty calls to the fast client give the scheduler many chances to call the slow one too
    // early.
    ASSERT_TRUE(waitUntil([&] { return fast.calls.load() >= 20; }, 5000));
    EXPECT_EQ(slow.calls.load(), 1);  // not due again for ten seconds

    // Moving the slow client to the front makes it due at once.
    thread.moveToFrontOfQueue(&slow);
    EXPECT_TRUE(slow.called.wait(5000));
    EXPECT_EQ(slow.calls.load(), 2);

    thread.removeTimeSliceClient(&fast);
    // Read after removal has returned, so no call is still under way to raise it. At one call per
    // millisecond, the 20 ms pause would reveal a client that was still scheduled.
    const int callsAfterRemoval = fast.calls.load();
    Thread::sleep(20);
    EXPECT_EQ(fast.calls.load(), callsAfterRemoval);
    EXPECT_EQ(thread.getNumClients(), 1);
    EXPECT_EQ(thread.getClient(0), &slow);
    EXPECT_EQ(thread.getClient(1), nullptr);
}

TEST(Threads, NegativeAnswerRemovesClientAndRemovalWaitsForARunningCall) {
    TimeSliceThread thread("time slice test");
    CountingClient once(-1);
    thread.addTimeSliceClient(&once);
    thread.startThread();
    // The client is dropped only after its call has returned, on the scheduler's thread, so the
    // test polls the list instead of the call count.
    ASSERT_TRUE(waitUntil([&] { return thread.getNumClients() == 0; }, 5000));
    EXPECT_EQ(once.calls.load(), 1);

    CountingClient sleeper(0);
    sleeper.sleepMs = 50;
    thread.addTimeSliceClient(&sleeper);
    // Removal has to begin during a call, otherwise the check that it waits would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return sleeper.inside.load(); }, 5000));
    thread.removeTimeSliceClient(&sleeper);
    EXPECT_FALSE(sleeper.inside.load());  // the running call finished before removal returned
    const int calls = sleeper.calls.load();
    Thread::sleep(20);
    EXPECT_EQ(sleeper.calls.load(), calls);
    EXPECT_FALSE(thread.contains(&sleeper));
}

TEST(Threads, ClientMovedToTheFrontDuringItsCallIsCalledAgainAtOnce) {
    // The client answers ten seconds; being moved to the front while its call runs overrides
    // that answer, so a refill asked for during a fill is not lost.
    TimeSliceThread thread("time slice test");
    CountingClient client(10000);
    client.sleepMs = 30;
    thread.addTimeSliceClient(&client);
    thread.startThread();
    // The move must land within the 30 ms call, before the client's answer is used to schedule the
    // next one.
    ASSERT_TRUE(waitUntil([&] { return client.inside.load(); }, 5000));
    thread.moveToFrontOfQueue(&client);
    ASSERT_TRUE(waitUntil([&] { return client.calls.load() >= 2; }, 5000));
    // After that second call its own answer holds again.
    ASSERT_TRUE(waitUntil([&] { return !client.inside.load(); }, 5000));
    // Longer than one 30 ms call, so a third call that was wrongly due at once would show in the
    // count.
    Thread::sleep(50);
    EXPECT_EQ(client.calls.load(), 2);
    thread.removeTimeSliceClient(&client);
}

TEST(Threads, AClientCallThatRunsOutOfMemoryIsTriedAgainAndTheThreadLivesOn) {
    // A read-ahead whose allocation fails must not end the thread that fills every other track.
    class FailingOnce : public TimeSliceClient {
    public:
        int useTimeSlice() override {
            // fetch_add returns the old value, so only the first call throws, and it is counted
            // even though it fails.
            if (calls.fetch_add(1) == 0) throw std::bad_alloc();
            return 10000;
        }
        std::atomic<int> calls{0};
    };
    TimeSliceThread thread("time slice test");
    FailingOnce failing;
    CountingClient other(1);
    thread.addTimeSliceClient(&failing);
    thread.addTimeSliceClient(&other);
    thread.startThread();
    ASSERT_TRUE(waitUntil([&] { return failing.calls.load() >= 2; }, 5000));
    // Taken after the failing client's second call, so the five further calls show that others are
    // still served after the exception.
    const int otherCalls = other.calls.load();
    ASSERT_TRUE(waitUntil([&] { return other.calls.load() >= otherCalls + 5; }, 5000));
    EXPECT_TRUE(thread.isThreadRunning());
    EXPECT_EQ(failing.calls.load(), 2);  // answered ten seconds after the second call
    // The clients are declared after the thread and so are destroyed first; the thread must let go
    // of their pointers before that.
    thread.removeAllClients();
}
