/*
 * Runs a subclass's run() on a detached pthread and tracks its life through mThreadHandle, which
 * stays non-zero from launch until the thread body or a forced stop clears it. Starting creates
 * the thread, sets its priority and only then signals the event that lets the body proceed.
 * Stopping raises a flag, wakes the thread and polls the handle, with cancellation as the last
 * resort. Both hold mStartStopLock throughout, and nested calls enter it again, so it has to be
 * re-entrant.
 */
#include "Audio/Thread.h"

#include <cxxabi.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "Audio/CurrentThreadHolder.h"
#include "Audio/ScopedLock.h"

namespace Tolvane::Audio {

namespace {
// How long a launched thread waits for startThread to let it run before giving up.
constexpr int kStartSuspensionTimeoutMs = 10000;
// Polling interval of waitForThreadToExit.
constexpr int kExitPollMs = 2;
// Linux limits thread names to 15 characters plus the terminator.
constexpr size_t kMaxThreadNameLength = 15;
constexpr int kMaxPriority = 10;
constexpr int kDefaultHighPriority = 9;

// Hands the registry node back however the thread body ends, including cancellation.
struct RegistryRelease {
    ~RegistryRelease() { CurrentThreadHolder::get().value.releaseCurrentThreadStorage(); }
};
}  // namespace

Thread::Thread(const std::string& threadName, size_t threadStackSize)
    : mThreadName(threadName), mThreadStackSize(threadStackSize) {}

Thread::~Thread() {
    if (!mDeleteOnThreadEnd) stopThread(-1);
}

void* Thread::threadEntryProc(void* userData) {
    static_cast<Thread*>(userData)->threadEntryPoint();
    return nullptr;
}

void Thread::threadEntryPoint() {
    RegistryRelease release;
    CurrentThreadHolder::get().value.get() = this;
    if (!mThreadName.empty()) setCurrentThreadName(mThreadName);

    // launchThread stores the handle after pthread_create returns; without this wait a short run()
    // could clear it first, and the late store would make a finished thread look alive.
    if (mStartSuspensionEvent.wait(kStartSuspensionTimeoutMs)) {
        if (mAffinityMask != 0) setCurrentThreadAffinityMask(mAffinityMask);
        // An exception escaping a thread's entry function ends the process through std::terminate,
        // so ordinary ones are dropped and the thread finishes as if run() had returned.
        try {
            run();
        } catch (abi::__forced_unwind&) {
            throw;  // cancellation must unwind to the end of the thread
        } catch (...) {
        }
    }

    // The handle is cleared last: once it is 0 another thread may destroy this object.
    const bool deleteSelf = mDeleteOnThreadEnd;
    mThreadId = 0;
    mThreadHandle.store(0, std::memory_order_release);
    // Tests the local copy, since the object may already be gone once the handle is 0.
    if (deleteSelf) delete this;
}

void Thread::launchThread() {
    mThreadHandle = 0;
    pthread_attr_t attributes;
    pthread_attr_t* attributesToUse = nullptr;
    // If this fails, the thread starts with default attributes and is detached after creation
    // instead.
    if (pthread_attr_init(&attributes) == 0) {
        attributesToUse = &attributes;
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        if (mThreadStackSize > 0) pthread_attr_setstacksize(&attributes, mThreadStackSize);
    }
    pthread_t handle = 0;
    const int result = pthread_create(&handle, attributesToUse, threadEntryProc, this);
    if (attributesToUse != nullptr) pthread_attr_destroy(&attributes);
    if (result == 0) {
        if (attributesToUse == nullptr) pthread_detach(handle);
        mThreadId = static_cast<ThreadID>(handle);
        mThreadHandle.store(static_cast<uintptr_t>(handle), std::memory_order_release);
    }
}

void Thread::killThread() {
    const uintptr_t handle = mThreadHandle.load();
    if (handle != 0) pthread_cancel(static_cast<pthread_t>(handle));
}

void Thread::startThread() {
    ScopedLock lock(mStartStopLock);
    mShouldExit = 0;
    if (!isThreadRunning()) {
        launchThread();
        if (isThreadRunning()) {
            setThreadPriority(mThreadHandle.load(), mThreadPriority);
            mStartSuspensionEvent.signal();
        }
    }
}

void Thread::startThread(int priority) {
    ScopedLock lock(mStartStopLock);
    if (isThreadRunning()) {
        setPriority(priority);
    } else {
        mThreadPriority = priority == -1 ? kDefaultHighPriority : priority;
        startThread();
    }
}

bool Thread::stopThread(int timeoutMs) {
    ScopedLock lock(mStartStopLock);
    if (!isThreadRunning()) return true;
    signalThreadShouldExit();
    notify();
    if (timeoutMs != 0) waitForThreadToExit(timeoutMs);
    if (isThreadRunning()) {
        killThread();
        // A cancelled thread unwinds past the clearing at the end of threadEntryPoint, so it is
        // done here.
        mThreadHandle = 0;
        mThreadId = 0;
        return false;
    }
    return true;
}

// Polls because a detached thread cannot be joined. The limit is checked before each sleep, so 0
// returns at once and 5 gives up at about 6 ms.
bool Thread::waitForThreadToExit(int timeoutMs) const {
    const auto start = std::chrono::steady_clock::now();
    while (isThreadRunning()) {
        if (timeoutMs >= 0) {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            if (elapsed >= std::chrono::milliseconds(timeoutMs)) return false;
        }
        sleep(kExitPollMs);
    }
    return true;
}

void Thread::signalThreadShouldExit() {
    mShouldExit.store(1, std::memory_order_release);
    // The flag is stored first, so a run() woken from wait() sees it.
    notify();
}

bool Thread::currentThreadShouldExit() {
    const Thread* current = getCurrentThread();
    return current != nullptr && current->threadShouldExit();
}

Thread* Thread::getCurrentThread() { return CurrentThreadHolder::get().value.get(); }

Thread::ThreadID Thread::getCurrentThreadId() { return static_cast<ThreadID>(pthread_self()); }

// Handle 0 means the calling thread. Priorities above 0 are scaled over the SCHED_RR range: with
// Linux's 1 to 99, 5 gives 1 + 490 / 10 = 50 and 9 gives 1 + 882 / 10 = 89.
bool Thread::setThreadPriority(uintptr_t handle, int priority) {
    priority = std::clamp(priority, 0, kMaxPriority);
    const int policy = priority > 0 ? SCHED_RR : SCHED_OTHER;
    const int minimum = sched_get_priority_min(policy);
    const int maximum = sched_get_priority_max(policy);
    sched_param parameters{};
    parameters.sched_priority = minimum + ((maximum - minimum) * priority) / kMaxPriority;
    const pthread_t target = handle != 0 ? static_cast<pthread_t>(handle) : pthread_self();
    // Real-time policies need privileges; without them the thread keeps its priority.
    return pthread_setschedparam(target, policy, &parameters) == 0;
}

bool Thread::setPriority(int priority) {
    if (priority == -1) priority = kDefaultHighPriority;
    // The thread itself takes no lock here, because stopThread holds it while waiting for that
    // thread to exit.
    if (getCurrentThreadId() == getThreadId()) return setCurrentThreadPriority(priority);
    ScopedLock lock(mStartStopLock);
    if (!isThreadRunning() || setThreadPriority(mThreadHandle.load(), priority)) {
        mThreadPriority = priority;
        return true;
    }
    return false;
}

bool Thread::setCurrentThreadPriority(int priority) { return setThreadPriority(0, priority); }

void Thread::setCurrentThreadAffinityMask(uint32_t) {}

void Thread::sleep(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec duration;
    // tv_nsec must stay below one second, so 1500 ms becomes 1 s and 500000000 ns. When a signal
    // interrupts nanosleep, it writes back the time left and the loop sleeps that.
    duration.tv_sec = milliseconds / 1000;
    duration.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&duration, &duration) != 0) {
    }
}

void Thread::yield() { sched_yield(); }

void Thread::setCurrentThreadName(const std::string& name) {
    // Longer names are rejected with an error, not shortened, so the cut happens here.
    pthread_setname_np(pthread_self(), name.substr(0, kMaxThreadNameLength).c_str());
}

}  // namespace Tolvane::Audio
