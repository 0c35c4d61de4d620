// Fits a B, G, R, A picture to the camera's portrait size: the largest centred part of the
// picture with the target's aspect is kept (a landscape picture loses its sides) and scaled to
// the target size with libswscale. A picture of the target size is copied as it is. The scaler
// context is kept between pictures.
#pragma once

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

struct SwsContext;

namespace Tolvane::Core {

class CameraFrameBuffer;

class CameraFrameFitter {
public:
    CameraFrameFitter() = default;
    ~CameraFrameFitter();
    CameraFrameFitter(const CameraFrameFitter&) = delete;
    CameraFrameFitter& operator=(const CameraFrameFitter&) = delete;

    // False (with a log line) for an empty picture or a size the buffer refuses.
    bool fit(const PixelBuffer& picture, int width, int height, CameraFrameBuffer& out);

    // The part of a w x h picture kept for a target of the given aspect: x, y, width, height.
    struct Crop {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    static Crop centreCrop(int w, int h, int targetWidth, int targetHeight);

private:
    SwsContext* mSws = nullptr;
};

}  // namespace Tolvane::Core
