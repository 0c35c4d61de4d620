// A few slots handed between two threads: a producer (drawing, or decoding and warping) fills a
// free slot while the consumer encodes the previous one, so the two halves of an export overlap
// instead of adding up. Slots are reused in turn, so nothing is allocated per frame once every
// slot has its size.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Tolvane::Core {

template <typename Slot>
class FrameRing {
public:
    explicit FrameRing(int slots) : mSlots(static_cast<size_t>(slots < 1 ? 1 : slots)) {}

    // Producer: the next free slot, waiting while all are full; null once stopped.
    Slot* acquire() {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mStopped || mProduced - mConsumed < count(); });
        if (mStopped) return nullptr;
        return &mSlots[static_cast<size_t>(mProduced % count())];
    }
    // Producer: the slot from acquire() is filled.
    void publish() { advance(mProduced); }
    // Producer: no more frames come (after the last publish, or on failure).
    void close() { set(mClosed); }

    // Consumer: the oldest filled slot, waiting for one; null when the producer closed without
    // more frames, or once stopped.
    Slot* take() {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mStopped || mClosed || mProduced > mConsumed; });
        if (mStopped || mProduced == mConsumed) return nullptr;
        return &mSlots[static_cast<size_t>(mConsumed % count())];
    }
    // Consumer: the slot from take() may be filled again.
    void release() { advance(mConsumed); }
    // Either side: ends the exchange at once; slots not yet taken are dropped and waiting calls
    // return null.
    void stop() { set(mStopped); }

private:
    int64_t count() const { return static_cast<int64_t>(mSlots.size()); }
    void advance(int64_t& counter) {
        std::lock_guard<std::mutex> lock(mMutex);
        ++counter;
        mChanged.notify_all();
    }
    void set(bool& flag) {
        std::lock_guard<std::mutex> lock(mMutex);
        flag = true;
        mChanged.notify_all();
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Slot> mSlots;
    int64_t mProduced = 0;  // slots published
    int64_t mConsumed = 0;  // slots released
    bool mClosed = false;
    bool mStopped = false;
};

}  // namespace Tolvane::Core
