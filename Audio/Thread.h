// A named POSIX thread that runs a subclass's run(). Start, stop and priority changes are
// serialised by one lock; run() should poll threadShouldExit() and return when it is set.
//
// Subclasses must stop the thread in their own destructor: the base destructor runs after the
// subclass's members are gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Audio/CriticalSection.h"
#include "Audio/WaitableEvent.h"

namespace Tolvane::Audio {

class Thread {
public:
    using ThreadID = uintptr_t;

    explicit Thread(const std::string& threadName, size_t threadStackSize = 0);
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual void run() = 0;

    void startThread();
    // Priority 0..10 (−1 means 9); when the thread runs only its priority changes.
    void startThread(int priority);
    // Asks the thread to exit and waits up to timeoutMs (negative: no limit; 0: no wait). A thread
    // still running then is cancelled and the result is false.
    bool stopThread(int timeoutMs);
    bool waitForThreadToExit(int timeoutMs) const;

    void signalThreadShouldExit();
    bool threadShouldExit() const { return mShouldExit.load(std::memory_order_acquire) != 0; }
    static bool currentThreadShouldExit();
    static Thread* getCurrentThread();

    bool isThreadRunning() const { return mThreadHandle.load(std::memory_order_acquire) != 0; }
    ThreadID getThreadId() const noexcept { return mThreadId.load(); }
    static ThreadID getCurrentThreadId();
    const std::string& getThreadName() const noexcept { return mThreadName; }

    bool setPriority(int priority);
    static bool setCurrentThreadPriority(int priority);
    int getPriority() const noexcept { return mThreadPriority; }
    void setAffinityMask(uint32_t affinityMask) { mAffinityMask = affinityMask; }
    static void setCurrentThreadAffinityMask(uint32_t affinityMask);

    void notify() const { mDefaultEvent.signal(); }
    bool wait(int timeoutMs) const { return mDefaultEvent.wait(timeoutMs); }

    static void sleep(int milliseconds);
    static void yield();
    static void setCurrentThreadName(const std::string& name);

protected:
    bool mDeleteOnThreadEnd = false;

private:
    static void* threadEntryProc(void* userData);
    void threadEntryPoint();
    void launchThread();
    void killThread();
    static bool setThreadPriority(uintptr_t handle, int priority);

    const std::string mThreadName;
    std::atomic<uintptr_t> mThreadHandle{0};
    std::atomic<ThreadID> mThreadId{0};
    CriticalSection mStartStopLock;
    WaitableEvent mStartSuspensionEvent;
    WaitableEvent mDefaultEvent;
    int mThreadPriority = 5;
    size_t mThreadStackSize;
    uint32_t mAffinityMask = 0;
    std::atomic<int> mShouldExit{0};
};

}  // namespace Tolvane::Audio
