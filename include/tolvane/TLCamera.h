// TLCamera: the camera an application wants for a camera template handle (TLTemplate::
// createWithCamera or createWithSize): its size code, frame-rate code, position and a type,
// and where its pictures come from. A player that previews such a handle makes the camera's
// frame source on its display thread and hands it over (setSourceProvider); from then on the
// camera's controls act on it. Before that every control does nothing (isMattingEnabled false,
// start false).
//
// Devices: "v4l2:/dev/videoN" (a V4L2 camera, the default "v4l2:/dev/video0"), "file:PATH" (a
// video file played in a loop at its own rate) or "synthetic:WxH[:RRGGBB]" (pictures of one
// colour, default black, with the picture's running number in a 16 x 16 block at the top left:
// red = number mod 256, green = number / 256 mod 256, blue 255). Pictures are cropped about
// their centre to the portrait aspect of the size code and scaled to it. With captureOnRequest
// every drawn frame captures its picture on the display thread at once (unpaced), so what is
// shown does not depend on timing: tests and headless runs use it.
//
// Threads: the application's thread; the frame source works on the player's threads.
#pragma once

#include <memory>
#include <string>

#include "tolvane/TLValue.h"

namespace Tolvane::Core {
class CameraSourceProvider;
}  // namespace Tolvane::Core

class TLCamera {
public:
    // Position values; any value but kPositionBack is the front camera.
    static constexpr unsigned kPositionBack = 1;
    static constexpr unsigned kPositionFront = 2;

    // size: 0 480 x 640, 1 720 x 1280, 2 1080 x 1920 (any other: as 0). frameRate: 1 20, 2 25,
    // 3 30 frames per second, any other 15. type is kept only.
    static std::shared_ptr<TLCamera> create(unsigned size, unsigned frameRate, unsigned position,
                                            unsigned type);
    ~TLCamera();
    TLCamera(const TLCamera&) = delete;
    TLCamera& operator=(const TLCamera&) = delete;

    unsigned size() const { return mSize; }
    unsigned frameRate() const { return mFrameRate; }
    unsigned type() const { return mType; }
    unsigned position() const { return mPosition; }
    // The picture size of the size code (width, height).
    TLPoint getSizeFromCamera() const;
    int getFrameRateFromCamera() const;

    // Read when the frame source is made.
    void setDevice(const std::string& device) { mDevice = device; }
    const std::string& device() const { return mDevice; }
    void setCaptureOnRequest(bool onRequest) { mCaptureOnRequest = onRequest; }
    bool captureOnRequest() const { return mCaptureOnRequest; }

    // Stores the position and switches the camera; a camera that cannot switch keeps its side.
    void setPosition(unsigned position);
    // False without a frame source or when its device could not be opened.
    bool start();
    void stop();
    // A point of the picture in fractions of its width and height, passed on as given.
    void focusAt(const TLPoint& point);
    // True when the torch is now as asked.
    bool enableTorch(bool on);
    // Costs the picture captured while the change is taken up.
    void videoMirrored(bool mirrored);
    // The person is cut out of every picture (the mask written into alpha) through the portrait
    // segmentation, when one is installed.
    void setMattingEnabled(bool enabled);
    bool isMattingEnabled() const;

    // The frame source, kept until another replaces it (null lets go).
    void setSourceProvider(std::shared_ptr<Tolvane::Core::CameraSourceProvider> provider);
    const std::shared_ptr<Tolvane::Core::CameraSourceProvider>& sourceProvider() const {
        return mSource;
    }
    // A frame source is set and its device was opened.
    bool isValid() const;

private:
    TLCamera(unsigned size, unsigned frameRate, unsigned position, unsigned type);

    std::shared_ptr<Tolvane::Core::CameraSourceProvider> mSource;
    unsigned mSize;
    unsigned mFrameRate;
    unsigned mType;
    unsigned mPosition;
    std::string mDevice;
    bool mCaptureOnRequest = false;
};
