/*
 * Runs the same capture step either in a thread's loop or inside request(), and passes finished
 * pictures on through the slot. Operations that switch the camera, focus or set the torch raise a
 * counter before they lock the device, and the capture step yields while that counter is above
 * zero. Without this a busy capture loop could keep retaking the lock ahead of them.
 */
#include "Camera/CameraCapture.h"

#include <chrono>

#include "Render/Foundation/ThreadStart.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// How long the capture thread waits after the device gave no picture before it asks again.
constexpr std::chrono::milliseconds kRetryDelay{20};

}  // namespace

CameraCapture::CameraCapture(std::unique_ptr<CameraDevice> device, bool back, bool captureOnRequest)
    : mDevice(std::move(device)), mBack(back), mCaptureOnRequest(captureOnRequest) {}

CameraCapture::~CameraCapture() { stop(); }

bool CameraCapture::start() {
    std::lock_guard<std::mutex> lock(mRunMutex);
    if (!mDevice) return false;
    if (mRunning.load()) return true;
    // Set before the thread starts, since run() ends as soon as it finds the flag false.
    mRunning.store(true);
    if (!mCaptureOnRequest && !StartThread(mThread, "camera capture", [this] { run(); })) {
        mRunning.store(false);
        return false;
    }
    return true;
}

void CameraCapture::stop() {
    std::lock_guard<std::mutex> lock(mRunMutex);
    if (!mRunning.exchange(false)) return;
    if (mThread.joinable()) {
        // Called without the device lock, which the capture thread holds for as long as capture()
        // blocks.
        mDevice->interrupt();
        mThread.join();
    }
    // Cleared after the join, so the capture thread can no longer offer a picture behind it.
    mSlot.clear();
}

void CameraCapture::request() {
    mSlot.request();
    if (!mCaptureOnRequest || !mRunning.load()) return;
    for (int i = 0; i < kMaxCapturesPerRequest && mSlot.requested(); ++i) {
        if (!captureOnce()) break;
    }
}

std::unique_lock<std::mutex> CameraCapture::lockForControl() {
    mControlsWaiting.fetch_add(1);
    std::unique_lock<std::mutex> lock(mDeviceMutex);
    mControlsWaiting.fetch_sub(1);
    return lock;
}

bool CameraCapture::captureOnce() {
    while (mControlsWaiting.load() > 0) std::this_thread::yield();
    std::unique_lock<std::mutex> lock(mDeviceMutex);
    if (!mCaptureBuffer) mCaptureBuffer = std::make_unique<CameraFrameBuffer>();
    if (!mDevice->capture(*mCaptureBuffer)) return false;
    // Mirroring and offering do not use the device, so waiting operations can have it meanwhile.
    lock.unlock();
    // The mirroring asked for is taken up with this picture, which is dropped.
    const bool wanted = mWantMirrored.load();
    if (wanted != mMirrored) {
        mMirrored = wanted;
        return true;
    }
    if (mMirrored) mCaptureBuffer->mirror();
    mSlot.offer(mCaptureBuffer);
    return true;
}

void CameraCapture::run() {
    bool failing = false;
    while (mRunning.load()) {
        if (captureOnce()) {
            failing = false;
            continue;
        }
        // A capture cut short by stop() is no failure of the camera.
        if (!mRunning.load()) break;
        // Logged once per run of failures; with a retry every 20 ms it could otherwise add up to
        // 50 lines a second.
        if (!failing) ZELogError("The camera gives no pictures; trying again");
        failing = true;
        std::this_thread::sleep_for(kRetryDelay);
    }
}

void CameraCapture::setPosition(bool back) {
    if (!mDevice || back == mBack.load()) return;
    std::unique_lock<std::mutex> lock = lockForControl();
    if (!mDevice->setPosition(back)) {
        ZELogWarn("CaptureSession can not add input");
        return;
    }
    mBack.store(back);
    mSlot.skipNextTake();
}

void CameraCapture::focusAt(float x, float y) {
    if (!mDevice) return;
    std::unique_lock<std::mutex> lock = lockForControl();
    mDevice->focusAt(x, y);
}

bool CameraCapture::enableTorch(bool on) {
    if (!mDevice) return false;
    std::unique_lock<std::mutex> lock = lockForControl();
    // Compared before hasTorch(), so switching off succeeds on a device without a torch that
    // reports it as off.
    if (mDevice->torchOn() == on) return true;
    if (!mDevice->hasTorch()) return false;
    return mDevice->setTorch(on);
}

}  // namespace Tolvane::Core
