/*
 * Plays a video file as a camera: capture() waits for the pacer, reads the next sample, fits it
 * into the caller's buffer and numbers it. The sample and the scaler are reused from call to call,
 * so captures must not overlap, while interrupt() may come from another thread to end a wait.
 */
#include "RenderPlatforms/Linux/Services/Camera/FileCameraDevice.h"

#include "Camera/CameraFrameBuffer.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

std::unique_ptr<FileCameraDevice> FileCameraDevice::open(const CameraDeviceRequest& request,
                                                         const std::string& path) {
    auto reader = std::make_unique<VideoReader>();
    VideoReaderOptions options;
    options.pixelFormat = PixelFormat::BGRA;
    options.rotateUpright = true;
    if (!reader->open(path, options)) {
        ZELogError("The camera file %s cannot be read", path.c_str());
        return nullptr;
    }
    // Read before the constructor call, whose arguments have no fixed order: the reader might
    // already have been moved away.
    const double rate = reader->info().fps;
    return std::unique_ptr<FileCameraDevice>(
        new FileCameraDevice(request, std::move(reader), rate));
}

FileCameraDevice::FileCameraDevice(const CameraDeviceRequest& request,
                                   std::unique_ptr<VideoReader> reader, double frameRate)
    : mRequest(request), mReader(std::move(reader)), mPacer(frameRate) {}

bool FileCameraDevice::nextFrame() {
    // One rewind at most, so a file that yields no frames fails instead of looping for ever.
    if (mReader->readNextFrame(mSample)) return true;
    // The end of the clip: it starts again.
    return mReader->seek(0.0) && mReader->readNextFrame(mSample);
}

bool FileCameraDevice::capture(CameraFrameBuffer& frame) {
    if (mRequest.paced && !mPacer.wait()) return false;
    if (!nextFrame()) {
        ZELogError("The camera file gives no frame");
        return false;
    }
    if (!mFitter.fit(mSample.pixels, mRequest.width, mRequest.height, frame)) return false;
    // Only delivered pictures are counted, and the count runs on when the clip restarts.
    frame.setFrameNumber(mNumber++);
    return true;
}

bool FileCameraDevice::setPosition(bool back) {
    mRequest.back = back;
    return true;
}

void FileCameraDevice::focusAt(float, float) {}

}  // namespace Tolvane::Core
