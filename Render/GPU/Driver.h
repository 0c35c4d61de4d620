// The process-wide GL driver: owns the table of OpenGL ES entry points through which every GL
// call of the engine goes (written Driver::GL()->glDrawArrays(...)). The driver is created on
// first use and lives until the end of the process, unless SetDriverDevice replaces it; callers
// must not hold the table across such a replacement.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Render/GPU/OpenGLSuite.h"

namespace Tolvane::Core {

// The kind of device a driver serves; 0, OpenGL ES on the device itself, is the only one.
enum GLDevice : int32_t {
    kGLDeviceLocal = 0,
};

class Driver {
public:
    explicit Driver(GLDevice device);
    ~Driver();

    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The current driver, created for device 0 on the first call. Creation is guarded, so two
    // threads asking at once get the same driver.
    static Driver* CurrentDriver();
    static OpenGLSuite* GL() { return CurrentDriver()->mGL; }
    static void* EGL() { return CurrentDriver()->mEGL; }
    static GLDevice Device() { return CurrentDriver()->mDevice; }

    static bool IsDeviceSupported(GLDevice device) { return device == kGLDeviceLocal; }
    // Replaces the current driver by a new one for device 0, whatever the argument.
    static void SetDriverDevice(GLDevice device);

    static std::string DefaultEGLLibraryPath(GLDevice device);
    static std::string DefaultOpenGLLibraryPath(GLDevice device);

private:
    // The EGL-library slot: carries no data and no operations.
    struct EGLPlaceholder {};

    EGLPlaceholder* mEGL = nullptr;
    OpenGLSuite* mGL = nullptr;
    GLDevice mDevice = kGLDeviceLocal;

    static std::atomic<Driver*> kZELocalDriver;
};

}  // namespace Tolvane::Core
