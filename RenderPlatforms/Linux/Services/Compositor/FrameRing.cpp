/*
 * Two counters that only grow describe the ring: their difference is the number of filled slots,
 * and each counter modulo the slot count is the next index for its side. The producer repeats
 * acquire, fill, publish; the consumer repeats take, read, release. One mutex guards the state and
 * one condition variable wakes both sides.
 */
#include "RenderPlatforms/Linux/Services/Compositor/FrameRing.h"

namespace Tolvane::Core {

FrameRing::FrameRing(int slots) : mSlots(size_t(slots < 1 ? 1 : slots)) {}

PixelBuffer* FrameRing::acquire() {
    std::unique_lock<std::mutex> lock(mMutex);
    // A taken slot counts as filled until release(), so the producer cannot overwrite a picture
    // still being read.
    mChanged.wait(lock,
                  [this] { return mStopped || mProduced - mConsumed < int64_t(mSlots.size()); });
    if (mStopped) return nullptr;
    return &mSlots[size_t(mProduced % int64_t(mSlots.size()))];
}

void FrameRing::publish() {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mProduced;
    mChanged.notify_all();
}

void FrameRing::close() {
    std::lock_guard<std::mutex> lock(mMutex);
    mClosed = true;
    mChanged.notify_all();
}

PixelBuffer* FrameRing::take() {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mStopped || mClosed || mProduced > mConsumed; });
    // After close() the frames already published are still handed out; stop() drops them.
    if (mStopped || mProduced == mConsumed) return nullptr;
    return &mSlots[size_t(mConsumed % int64_t(mSlots.size()))];
}

void FrameRing::release() {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mConsumed;
    mChanged.notify_all();
}

void FrameRing::stop() {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopped = true;
    mChanged.notify_all();
}

}  // namespace Tolvane::Core
