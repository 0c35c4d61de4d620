// A camera whose pictures come from a video file, played in a loop: each picture is the file's
// next frame (turned upright), fitted to the camera's portrait size, delivered at the file's own
// frame rate (unpaced on request: one frame per picture). It has no torch; focus and position
// changes are accepted and change nothing.
#pragma once

#include <memory>
#include <string>

#include "Camera/CameraDevice.h"
#include "RenderPlatforms/Linux/Services/Camera/CameraFrameFitter.h"
#include "RenderPlatforms/Linux/Services/Camera/CameraPacer.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

namespace Tolvane::Core {

class FileCameraDevice : public CameraDevice {
public:
    // Null, with a log line, when the file has no readable video.
    static std::unique_ptr<FileCameraDevice> open(const CameraDeviceRequest& request,
                                                  const std::string& path);

    bool capture(CameraFrameBuffer& frame) override;
    void interrupt() override { mPacer.interrupt(); }
    bool setPosition(bool back) override;
    void focusAt(float x, float y) override;

private:
    FileCameraDevice(const CameraDeviceRequest& request, std::unique_ptr<VideoReader> reader,
                     double frameRate);
    // The next frame of the file, from its start again after its end.
    bool nextFrame();

    CameraDeviceRequest mRequest;
    std::unique_ptr<VideoReader> mReader;
    CameraPacer mPacer;
    SampleBuffer mSample;
    CameraFrameFitter mFitter;
    int64_t mNumber = 0;
};

}  // namespace Tolvane::Core
