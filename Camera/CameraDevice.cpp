/*
 * Holds the platform's device factory in one process-wide slot and opens devices through it, so a
 * factory has to be installed before the first device is made.
 */
#include "Camera/CameraDevice.h"

#include "Render/Foundation/ServiceSlot.h"

namespace Tolvane::Core {

namespace {
ServiceSlot<CameraDeviceFactory> gFactory{"camera device"};
}  // namespace

CameraDeviceFactory setCameraDeviceFactory(CameraDeviceFactory factory) {
    return gFactory.install(factory);
}

std::unique_ptr<CameraDevice> makeCameraDevice(const CameraDeviceRequest& request) {
    CameraDeviceFactory factory = gFactory.require("cannot open ", request.device.c_str());
    return factory ? factory(request) : nullptr;
}

}  // namespace Tolvane::Core
