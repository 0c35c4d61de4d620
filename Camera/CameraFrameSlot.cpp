/*
 * Each method is one critical section that sets flags or moves pointers and leaves the pixels
 * alone, so neither side waits while the other works on a picture.
 */
#include "Camera/CameraFrameSlot.h"

#include <utility>

namespace Tolvane::Core {

void CameraFrameSlot::request() {
    std::lock_guard<std::mutex> lock(mMutex);
    mRequested = true;
}

bool CameraFrameSlot::requested() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequested;
}

bool CameraFrameSlot::offer(std::unique_ptr<CameraFrameBuffer>& frame) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mRequested || !frame) return false;
    mRequested = false;
    std::swap(frame, mPending);
    // No older picture was pending: the capture side goes on with the spare.
    if (!frame) frame = std::move(mSpare);
    return true;
}

bool CameraFrameSlot::take(std::unique_ptr<CameraFrameBuffer>& frame) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mPending) return false;
    // Tested after mPending, so a skip set while nothing is pending stays armed for the next
    // picture that arrives.
    if (mSkipNext) {
        mSkipNext = false;
        if (!mSpare) mSpare = std::move(mPending);
        mPending.reset();
        return false;
    }
    std::swap(frame, mPending);
    if (mPending && !mSpare) mSpare = std::move(mPending);
    mPending.reset();
    return true;
}

void CameraFrameSlot::skipNextTake() {
    std::lock_guard<std::mutex> lock(mMutex);
    mSkipNext = true;
}

void CameraFrameSlot::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    // A skip already set and the spare buffer both outlive this call.
    mRequested = false;
    mPending.reset();
}

}  // namespace Tolvane::Core
