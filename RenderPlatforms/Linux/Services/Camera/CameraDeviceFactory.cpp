/*
 * Turns a device description into a capture device owned by the caller. MakePlatformCameraDevice,
 * registered with the engine by a static initialiser, matches the prefix and passes the remaining
 * text to the device's own open() or, for generated pictures, to ParseSyntheticCamera.
 */
#include "RenderPlatforms/Linux/Services/Camera/CameraDeviceFactory.h"

#include <charconv>

#include "Camera/CameraFrameBuffer.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Camera/FileCameraDevice.h"
#include "RenderPlatforms/Linux/Services/Camera/SyntheticCameraDevice.h"
#include "RenderPlatforms/Linux/Services/Camera/V4L2CameraDevice.h"

namespace Tolvane::Core {

namespace {

// Installs the capture devices for the engine's camera source when the library loads.
const bool kRegistered = (setCameraDeviceFactory(&MakePlatformCameraDevice), true);

bool startsWith(const std::string& text, const char* prefix, std::string& rest) {
    const std::string head(prefix);
    if (text.compare(0, head.size(), head) != 0) return false;
    rest = text.substr(head.size());
    return true;
}

bool parseSide(const char* first, const char* last, int& side) {
    if (first == last) return false;
    // from_chars stops at the first character that is no digit, so end must reach last: "64a" is
    // refused rather than read as 64.
    const auto [end, error] = std::from_chars(first, last, side);
    return error == std::errc() && end == last && side >= 1 && side <= CameraFrameBuffer::kMaxSide;
}

}  // namespace

bool ParseSyntheticCamera(const std::string& text, int& width, int& height, uint32_t& colour) {
    const size_t x = text.find('x');
    const size_t colon = text.find(':');
    const size_t sizeEnd = colon == std::string::npos ? text.size() : colon;
    // An x behind the colon is not part of a size: in "640:x" it is at 4, past sizeEnd at 3.
    if (x == std::string::npos || x > sizeEnd) return false;
    const char* base = text.data();
    // For "640x480:FF0000", x is 3 and sizeEnd is 7, which leaves "640" and "480". The outputs may
    // be partly written when false is returned, so they count only on true.
    if (!parseSide(base, base + x, width) || !parseSide(base + x + 1, base + sizeEnd, height)) {
        return false;
    }
    colour = 0;
    if (colon == std::string::npos) return true;
    const std::string hex = text.substr(colon + 1);
    // from_chars would accept fewer digits, so the length is checked apart: "FFF" is refused,
    // while "FF0000" gives 0xFF0000.
    if (hex.size() != 6) return false;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), colour, 16);
    return error == std::errc() && end == hex.data() + hex.size();
}

std::unique_ptr<CameraDevice> MakePlatformCameraDevice(const CameraDeviceRequest& request) {
    std::string rest;
    if (startsWith(request.device, "v4l2:", rest)) return V4L2CameraDevice::open(request, rest);
    if (startsWith(request.device, "file:", rest)) return FileCameraDevice::open(request, rest);
    if (startsWith(request.device, "synthetic:", rest)) {
        int width = 0, height = 0;
        uint32_t colour = 0;
        if (ParseSyntheticCamera(rest, width, height, colour)) {
            return std::make_unique<SyntheticCameraDevice>(request, width, height, colour);
        }
        ZELogError("Bad synthetic camera '%s' (WxH[:RRGGBB])", rest.c_str());
        return nullptr;
    }
    ZELogError("Unknown camera device '%s' (v4l2:PATH, file:PATH or synthetic:WxH[:RRGGBB])",
               request.device.c_str());
    return nullptr;
}

}  // namespace Tolvane::Core
