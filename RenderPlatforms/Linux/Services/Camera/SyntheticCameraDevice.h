// A camera of generated pictures: every picture is one colour, with the picture's running number
// painted into a 16 x 16 block at its top left (red = number mod 256, green = number / 256 mod
// 256, blue 255, opaque), so that a test can read which picture it sees and where its top left
// went. Pictures of another size than the one asked are fitted like a real camera's. Paced at
// the requested rate unless the request says otherwise. It has no torch; focus and position
// changes are accepted and change nothing in the pictures.
#pragma once

#include <cstdint>
#include <memory>

#include "Camera/CameraDevice.h"
#include "RenderPlatforms/Linux/Services/Camera/CameraFrameFitter.h"
#include "RenderPlatforms/Linux/Services/Camera/CameraPacer.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

class SyntheticCameraDevice : public CameraDevice {
public:
    // The side of the numbered block, in pixels.
    static constexpr int kBlockSide = 16;

    // Pictures of width x height in the colour (0xRRGGBB).
    SyntheticCameraDevice(const CameraDeviceRequest& request, int width, int height,
                          uint32_t colour);

    bool capture(CameraFrameBuffer& frame) override;
    void interrupt() override { mPacer.interrupt(); }
    bool setPosition(bool back) override;
    void focusAt(float x, float y) override;

    // Paints picture `number` into a packed or padded B, G, R, A picture of w x h.
    static void paint(uint8_t* pixels, int width, int height, int stride, uint32_t colour,
                      int64_t number);

private:
    CameraDeviceRequest mRequest;
    int mWidth;
    int mHeight;
    uint32_t mColour;
    int64_t mNumber = 0;
    CameraPacer mPacer;
    // Pictures of another size than the request's are painted here first.
    PixelBuffer mPicture;
    CameraFrameFitter mFitter;
};

}  // namespace Tolvane::Core
