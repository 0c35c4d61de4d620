// The capture device behind the camera source: the engine owns this interface and the platform
// implements it (V4L2 devices, a looped video file and generated pictures on Linux), installing
// its factory when the library loads.
//
// A device is a source of pictures pulled one at a time: capture() fills a buffer with the next
// picture at the requested portrait size, landscape pictures centre-cropped to that aspect and
// scaled. A paced device waits until its next picture is due (its own frame rate); an unpaced
// one returns at once, which makes a camera source that captures on request deterministic.
//
// Threads: one thread captures at a time; the other operations come from any thread, but the
// camera source never runs two of them at once (it holds its device lock around each), except
// interrupt(), which may be called while capture() blocks.
#pragma once

#include <memory>
#include <string>

namespace Tolvane::Core {

class CameraFrameBuffer;

struct CameraDeviceRequest {
    // "v4l2:/dev/videoN", "file:PATH" or "synthetic:WxH[:RRGGBB]".
    std::string device;
    // The landscape size asked of the hardware.
    int captureWidth = 640;
    int captureHeight = 480;
    // The portrait size of the pictures delivered.
    int width = 480;
    int height = 640;
    int frameRate = 30;
    // Back camera (true) or front camera.
    bool back = false;
    bool paced = true;
};

class CameraDevice {
public:
    virtual ~CameraDevice() = default;

    // Fills frame with the next picture (and its running number). False, with a log line, when
    // none can be had; the caller may try again later.
    virtual bool capture(CameraFrameBuffer& frame) = 0;
    // Makes a capture() blocked in another thread return soon (false); later captures work again.
    virtual void interrupt() {}
    // Switches to the camera on the other side. False when the new camera cannot be used: the
    // current one is kept.
    virtual bool setPosition(bool back) = 0;
    // Focus and exposure at a point of the picture (fractions of its width and height).
    virtual void focusAt(float x, float y) = 0;
    virtual bool hasTorch() const { return false; }
    virtual bool torchOn() const { return false; }
    // False when the torch could not be changed (no torch, or the device refused).
    virtual bool setTorch(bool on) {
        (void)on;
        return false;
    }
};

using CameraDeviceFactory = std::unique_ptr<CameraDevice> (*)(const CameraDeviceRequest& request);

// Installs the process-wide factory (null uninstalls); returns the one installed before.
CameraDeviceFactory setCameraDeviceFactory(CameraDeviceFactory factory);
// A device opened for the request; null, with a log line, when it cannot be opened or no
// factory is installed.
std::unique_ptr<CameraDevice> makeCameraDevice(const CameraDeviceRequest& request);

}  // namespace Tolvane::Core
