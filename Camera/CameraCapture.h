// The capture side of the camera source: it owns the capture device and feeds the hand-off slot
// with pictures, either from a capture thread of its own (pictures as the device paces them) or,
// captured on request, on the drawing thread inside request() itself, so that every request is
// served before request() returns.
//
// Mirroring is done here, on the CPU, before a picture is offered: a change of mirroring costs
// the picture captured while it is taken up (dropped; a request stays outstanding). A change of
// camera position makes the slot drop the next picture taken.
//
// Threads: start, stop, setPosition, setMirrored, focusAt and enableTorch come from the
// application's thread; request and take from the drawing thread. The device is used under one
// lock, so a position change waits for a capture in progress.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "Camera/CameraDevice.h"
#include "Camera/CameraFrameSlot.h"

namespace Tolvane::Core {

class CameraCapture {
public:
    // A null device makes a capture that never runs.
    CameraCapture(std::unique_ptr<CameraDevice> device, bool back, bool captureOnRequest);
    // Stops (the capture thread is joined).
    ~CameraCapture();
    CameraCapture(const CameraCapture&) = delete;
    CameraCapture& operator=(const CameraCapture&) = delete;

    bool hasDevice() const { return mDevice != nullptr; }
    // False without a device.
    bool start();
    void stop();
    bool isRunning() const { return mRunning.load(); }

    // Drawing thread: asks for a picture (and, capturing on request, captures it at once).
    void request();
    // Drawing thread: the pending picture, exchanged with frame (see CameraFrameSlot::take).
    bool take(std::unique_ptr<CameraFrameBuffer>& frame) { return mSlot.take(frame); }

    bool isBack() const { return mBack.load(); }
    // A failed switch keeps the old position.
    void setPosition(bool back);
    void setMirrored(bool mirrored) { mWantMirrored.store(mirrored); }
    bool mirrored() const { return mWantMirrored.load(); }
    void focusAt(float x, float y);
    // True when the torch is (now) as asked.
    bool enableTorch(bool on);

    // Pictures to try while serving one request when capturing on request: a change of mirroring
    // drops one, so two are enough; a device that fails them all leaves the request outstanding.
    static constexpr int kMaxCapturesPerRequest = 3;

private:
    // Captures one picture and offers it; false when the device gave none.
    bool captureOnce();
    // The device lock for an operation of the application's thread.
    std::unique_lock<std::mutex> lockForControl();
    void run();

    std::unique_ptr<CameraDevice> mDevice;
    // Held around every use of the device.
    std::mutex mDeviceMutex;
    // Application-thread operations waiting for the device: the capture loop lets them in first.
    std::atomic<int> mControlsWaiting{0};
    CameraFrameSlot mSlot;
    // The buffer the next picture is captured into (capture side only).
    std::unique_ptr<CameraFrameBuffer> mCaptureBuffer;
    std::atomic<bool> mBack;
    std::atomic<bool> mWantMirrored{false};
    // The mirroring the pictures are given (capture side only).
    bool mMirrored = false;
    const bool mCaptureOnRequest;
    std::atomic<bool> mRunning{false};
    std::thread mThread;
    // Guards start and stop against each other.
    std::mutex mRunMutex;
};

}  // namespace Tolvane::Core
