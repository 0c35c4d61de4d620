/*
 * Passes reusable slots from one producer to one consumer using two running totals under one
 * mutex. mProduced - mConsumed counts the filled slots, including one still being read, and a
 * total modulo the slot count picks the slot. Each acquire() is followed by publish(), and each
 * take() by release().
 */
#include "RenderPlatforms/Linux/Services/Export/ExportFrameQueue.h"

namespace Tolvane::Core {

ExportFrameQueue::ExportFrameQueue(int slots)
    : mSlots(static_cast<size_t>(slots < 1 ? 1 : slots)) {}

ExportFrame* ExportFrameQueue::acquire() {
    std::unique_lock<std::mutex> lock(mMutex);
    const int64_t count = static_cast<int64_t>(mSlots.size());
    mChanged.wait(lock, [&] { return mStopped || mProduced - mConsumed < count; });
    if (mStopped) return nullptr;
    // With 3 slots, mProduced 4 gives slot 1.
    return &mSlots[static_cast<size_t>(mProduced % count)];
}

void ExportFrameQueue::publish() {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mProduced;
    mChanged.notify_all();
}

void ExportFrameQueue::close() {
    std::lock_guard<std::mutex> lock(mMutex);
    mClosed = true;
    mChanged.notify_all();
}

ExportFrame* ExportFrameQueue::take() {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mStopped || mClosed || mProduced > mConsumed; });
    // After close() the frames still queued are handed out first.
    if (mStopped || mProduced == mConsumed) return nullptr;
    return &mSlots[static_cast<size_t>(mConsumed % static_cast<int64_t>(mSlots.size()))];
}

void ExportFrameQueue::release() {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mConsumed;
    mChanged.notify_all();
}

void ExportFrameQueue::stop() {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopped = true;
    mChanged.notify_all();
}

}  // namespace Tolvane::Core
