// A V4L2 camera read through libavdevice ("video4linux2"): the device is opened at the capture
// size and frame rate asked (options video_size and framerate; the pixel formats YUYV and MJPEG
// are asked for in turn through input_format, then whatever the device offers), its frames are
// decoded, turned into B, G, R, A with libswscale and fitted to the camera's portrait size. The
// device paces the pictures itself. A position change opens the device again (the new format
// choice), keeping the open device when that fails. No torch or focus control reaches a V4L2
// device through libavdevice: focusAt does nothing and there is no torch.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Camera/CameraDevice.h"
#include "RenderPlatforms/Linux/Services/Camera/CameraFrameFitter.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/VideoFrameConverter.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace Tolvane::Core {

class V4L2CameraDevice : public CameraDevice {
public:
    // Null, with a log line, when the device cannot be opened.
    static std::unique_ptr<V4L2CameraDevice> open(const CameraDeviceRequest& request,
                                                  const std::string& path);
    ~V4L2CameraDevice() override;

    bool capture(CameraFrameBuffer& frame) override;
    void interrupt() override { mInterrupted.store(true); }
    bool setPosition(bool back) override;
    void focusAt(float x, float y) override;

private:
    V4L2CameraDevice(const CameraDeviceRequest& request, std::string path);
    bool openDevice();
    void closeDevice();
    // The next decoded frame in mFrame; false on a read or decode failure.
    bool readFrame();
    static int interruptCallback(void* device);

    CameraDeviceRequest mRequest;
    std::string mPath;
    std::atomic<bool> mInterrupted{false};
    AVFormatContext* mContext = nullptr;
    AVCodecContext* mDecoder = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    int mStream = -1;
    VideoFrameConverter mConverter;
    PixelBuffer mPicture;
    CameraFrameFitter mFitter;
    int64_t mNumber = 0;
};

}  // namespace Tolvane::Core
