// The platform's capture devices behind the engine's camera source. The factory, installed when
// the library loads, reads the device description of a request:
//   "v4l2:PATH"                a V4L2 camera (V4L2CameraDevice)
//   "file:PATH"                a video file played in a loop (FileCameraDevice)
//   "synthetic:WxH[:RRGGBB]"   generated pictures (SyntheticCameraDevice; black by default)
// Paths are the application's and are used as given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Camera/CameraDevice.h"

namespace Tolvane::Core {

// Reads "WxH[:RRGGBB]": each side 1 to CameraFrameBuffer::kMaxSide, the colour six hexadecimal
// digits. False for anything else.
bool ParseSyntheticCamera(const std::string& text, int& width, int& height, uint32_t& colour);

// The device for the request; null, with a log line, for an unknown kind or a device that cannot
// be opened.
std::unique_ptr<CameraDevice> MakePlatformCameraDevice(const CameraDeviceRequest& request);

}  // namespace Tolvane::Core
