// The camera's size codes (0, 1, 2): the landscape picture asked of the capture device and the
// portrait picture the camera source reports and delivers. Any other code is treated as 0, by
// the source and by the camera interface alike, so what is captured and what is reported always
// belong to one code.
#pragma once

#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

// Codes outside 0..2 become 0.
inline int NormalizeCameraSize(int code) { return code >= 0 && code <= 2 ? code : 0; }

// 480 x 640, 720 x 1280, 1080 x 1920: width from {480, 720, 1080}, height 640 + 640 x code.
inline Vec2i CameraReportedSize(int code) {
    static constexpr int kWidths[] = {480, 720, 1080};
    const int c = NormalizeCameraSize(code);
    return Vec2i(kWidths[c], 640 + 640 * c);
}

// The same picture as the device gives it, on its side: 640 x 480, 1280 x 720, 1920 x 1080.
inline Vec2i CameraCaptureSize(int code) {
    const Vec2i reported = CameraReportedSize(code);
    return Vec2i(reported.y, reported.x);
}

}  // namespace Tolvane::Core
