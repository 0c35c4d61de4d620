// OpenGL ES contexts through EGL on Mesa's surfaceless platform (falling back to the default
// display when the surfaceless platform is missing). Contexts have no surface
// (EGL_KHR_surfaceless_context) and draw only into framebuffer objects; they are created
// config-less where EGL allows it. The driver is started with the rasterizer threads that fit the
// process's limits (RasterizerThreadFit); the display is not opened (and the driver not started)
// when the address space the process may still map is smaller than the driver needs even
// without them (DriverAddressSpace). Installed as the process's GL context platform by a static
// initialiser in the .cpp.
#pragma once

#include <mutex>
#include <string>

#include "Render/GPU/GLContextPlatform.h"

namespace Tolvane::Core {

class EGLContextPlatform : public GLContextPlatform {
public:
    EGLContextPlatform() = default;
    EGLContextPlatform(const EGLContextPlatform&) = delete;
    EGLContextPlatform& operator=(const EGLContextPlatform&) = delete;

    bool openDisplay() override;
    void* createContext(void* shareContext) override;
    bool makeCurrent(void* context) override;
    void* currentContext() const override;
    void destroyContext(void* context) override;
    void* procAddress(const char* name) const override;
    std::string refusal() const override;

private:
    void* display();

    mutable std::mutex mLock;
    void* mDisplay = nullptr;
    void* mConfig = nullptr;
    bool mUseConfigless = false;
    bool mDisplayFailed = false;
    // Why the display was refused before the driver was started.
    std::string mRefusal;
};

}  // namespace Tolvane::Core
