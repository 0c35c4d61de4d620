// OpenGL ES contexts through EGL on Mesa's surfaceless platform (falling back to the default
// display when the surfaceless platform is missing). Contexts have no surface
// (EGL_KHR_surfaceless_context) and draw only into framebuffer objects; they are created
// config-less where EGL allows it. The driver is started with the rasterizer threads that fit the
// process's limits (RasterizerThreadFit); the display is not opened (and the driver not started)
// when the address space the process may still map is smaller than the driver needs even
// without them (DriverAddressSpace). The driver starts its threads with the first context: until
// then the display holds as many (ThreadReserve) so that no other process takes them, and after
// it checks that all started since the driver was loaded (DriverThreadStart). Where one did not,
// the driver would wait for it for ever in the first draw, so that context is never handed out (nor
// destroyed, which would wait too) and every context is refused with the reason. Once the driver
// has started, room for its shader compiler is held where the address space is limited, and the
// compiler is asked for room before each program is built and each draw (CompilerReserve).
// Installed as the process's GL context platform by a static initialiser in the .cpp.
#pragma once

#include <mutex>
#include <string>

#include "Render/GPU/GLContextPlatform.h"
#include "RenderPlatforms/Linux/Services/GL/CompilerReserve.h"
#include "RenderPlatforms/Linux/Services/GL/DriverThreadStart.h"
#include "RenderPlatforms/Linux/Services/GL/ThreadReserve.h"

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
    // "ulimit -v" under an address-space limit (DriverAddressSpace::limitMiB).
    std::string memoryBound() const override;
    bool checksCompilerRoom() const override;
    std::string admitCompiler(CompilerWork work, int width, int height) override;
    void compilerDone() override;

private:
    void* display();
    // eglCreateContext, OpenGL ES 3 first; null with a log line.
    static void* newContext(void* display, void* config, void* shareContext);
    // The first context, with the check that the driver started its threads. Called with mLock.
    void* firstContext(void* shareContext);

    mutable std::mutex mLock;
    void* mDisplay = nullptr;
    void* mConfig = nullptr;
    bool mUseConfigless = false;
    bool mDisplayFailed = false;
    // Why the display was refused before the driver was started, or every context after it
    // started short of threads.
    std::string mRefusal;
    // The threads the driver will start, held from the measure to the first context.
    ThreadReserve mDriverThreads;
    // Rasterizer threads the driver was started with.
    int mRasterizerThreads = 0;
    // The threads the process ran before the driver was loaded.
    DriverThreadStart mDriverStart;
    bool mDriverStarted = false;
    // The driver started short of threads: no context may be made or drawn with.
    bool mDriverShort = false;
    // Room for the driver's shader compiler, held from the first context on.
    CompilerReserve mCompilerRoom;
};

}  // namespace Tolvane::Core
