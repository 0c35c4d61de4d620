#include "RenderPlatforms/Linux/Services/GL/EGLContextPlatform.h"

#include <cstring>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/GL/RasterizerThreadFit.h"
#include "RenderPlatforms/Linux/Services/GL/ThreadRoom.h"

namespace Tolvane::Core {

namespace {

bool hasExtension(const char* extensions, const char* name) {
    if (extensions == nullptr) return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at != nullptr;
         at = std::strstr(at + length, name)) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

EGLDisplay openSurfacelessDisplay() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (getPlatformDisplay != nullptr &&
        hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY) return display;
    }
    ZELogWarn("EGLContextPlatform: no surfaceless EGL platform, using the default display");
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// The GL_RENDERER string of a context ("llvmpipe (LLVM 15.0.6, 256 bits)"), read with it current
// on this thread for a moment (and whatever was current put back); empty when it cannot be read.
// Nothing is drawn, so it is safe with a driver that would wait in a draw.
std::string rendererOf(EGLDisplay display, EGLContext context) {
    constexpr unsigned kRenderer = 0x1F01;  // GL_RENDERER
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
    if (getString == nullptr) return std::string();
    const EGLDisplay previousDisplay = eglGetCurrentDisplay();
    const EGLContext previous = eglGetCurrentContext();
    const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
    const EGLSurface read = eglGetCurrentSurface(EGL_READ);
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return std::string();
    const unsigned char* name = getString(kRenderer);
    std::string renderer = name != nullptr ? reinterpret_cast<const char*>(name) : "";
    if (previousDisplay != EGL_NO_DISPLAY) {
        eglMakeCurrent(previousDisplay, draw, read, previous);
    } else {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    return renderer;
}

// Installs the EGL platform when the library is loaded. The object is never destroyed: pooled
// contexts may be released by other static destructors at exit.
struct EGLContextPlatformRegistrar {
    EGLContextPlatformRegistrar() { GLContextPlatform::install(new EGLContextPlatform()); }
};
const EGLContextPlatformRegistrar kRegistrar;

}  // namespace

bool EGLContextPlatform::openDisplay() {
    std::lock_guard<std::mutex> lock(mLock);
    if (mDisplay != nullptr) return true;
    if (mDisplayFailed) return false;
    mDisplayFailed = true;  // cleared below on success; a broken EGL is reported once

    // The driver's allocations are not checked inside it, and it waits for ever for a thread
    // the system refused: it is started with the rasterizer threads that fit, and refused
    // before it is loaded where not even none fit.
    const RasterizerThreadFit::Choice fit = RasterizerThreadFit::applyToThisProcess(mDriverThreads);
    mRasterizerThreads = fit.threads;
    // From here on every thread the process starts is counted, wherever the driver starts its
    // own: with the first context (Mesa 22.3), or already while the display is initialised.
    mDriverStart.noteBefore();
    if (!fit.refusal.empty()) {
        mRefusal = fit.refusal;
        ZELogError("EGLContextPlatform: %s", fit.refusal.c_str());
        return false;
    }
    EGLDisplay display = openSurfacelessDisplay();
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        ZELogError("EGLContextPlatform: eglInitialize failed (0x%04x)", eglGetError());
        mDriverThreads.release();
        return false;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!hasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        ZELogError("EGLContextPlatform: EGL %d.%d lacks EGL_KHR_surfaceless_context", major, minor);
        mDriverThreads.release();
        return false;
    }
    mUseConfigless = hasExtension(extensions, "EGL_KHR_no_config_context") ||
                     hasExtension(extensions, "EGL_MESA_configless_context");
    if (!mUseConfigless) {
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
            ZELogError("EGLContextPlatform: no EGL config for OpenGL ES");
            mDriverThreads.release();
            return false;
        }
        mConfig = config;
    }
    mDisplay = display;
    mDisplayFailed = false;
    ZELogInfo("EGLContextPlatform: EGL %d.%d surfaceless display ready", major, minor);
    return true;
}

void* EGLContextPlatform::display() {
    std::lock_guard<std::mutex> lock(mLock);
    return mDisplay;
}

void* EGLContextPlatform::newContext(void* display, void* config, void* shareContext) {
    eglBindAPI(EGL_OPENGL_ES_API);
    // OpenGL ES 3 first; a driver without it (or limited to ES 2) gets an ES 2 context.
    for (EGLint version : {3, 2}) {
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
        EGLContext context =
            eglCreateContext(static_cast<EGLDisplay>(display), static_cast<EGLConfig>(config),
                             static_cast<EGLContext>(shareContext), attributes);
        if (context != EGL_NO_CONTEXT) return context;
    }
    ZELogError("EGLContextPlatform: eglCreateContext failed (0x%04x)", eglGetError());
    return nullptr;
}

void* EGLContextPlatform::firstContext(void* shareContext) {
    // The held threads go just before the driver starts its own in their place.
    mDriverThreads.release();
    void* config = mUseConfigless ? EGL_NO_CONFIG_KHR : mConfig;
    void* context = newContext(mDisplay, config, shareContext);
    if (context == nullptr) return nullptr;
    mDriverStarted = true;
    // The driver has mapped what it needs to start; what its compiler will map is held from
    // here on, before anything else takes it.
    mCompilerRoom.hold();
    const int started = mDriverStart.startedSince();
    if (started < 0) return context;  // cannot be told here
    const std::string problem =
        DriverThreadStart::problemFor(mRasterizerThreads, started, ThreadRoom::userLimit());
    if (problem.empty()) return context;
    // A hardware driver starts no rasterizer threads of its own.
    const std::string renderer = rendererOf(mDisplay, context);
    if (!renderer.empty() && renderer.rfind("llvmpipe", 0) != 0) return context;
    // The context is left as it is: destroying it would wait for the threads too.
    mDriverShort = true;
    mRefusal = problem;
    ZELogError("EGLContextPlatform: %s", problem.c_str());
    return nullptr;
}

void* EGLContextPlatform::createContext(void* shareContext) {
    void* display;
    void* config;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mDisplay != nullptr && mDriverShort) {
            ZELogError("EGLContextPlatform: no context: %s", mRefusal.c_str());
            return nullptr;
        }
        // The first context is made under the lock, so that no other is made before the check.
        if (mDisplay != nullptr && !mDriverStarted) return firstContext(shareContext);
        display = mDisplay;
        config = mUseConfigless ? EGL_NO_CONFIG_KHR : mConfig;
    }
    if (display == nullptr) {
        ZELogError("EGLContextPlatform: createContext before the display is open");
        return nullptr;
    }
    return newContext(display, config, shareContext);
}

bool EGLContextPlatform::makeCurrent(void* context) {
    EGLDisplay current = display();
    if (current == nullptr) {
        if (context == nullptr) return true;  // nothing was ever made current
        ZELogError("EGLContextPlatform: makeCurrent without an EGL display");
        return false;
    }
    if (!eglMakeCurrent(current, EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(context))) {
        ZELogError("EGLContextPlatform: eglMakeCurrent failed (0x%04x)", eglGetError());
        return false;
    }
    return true;
}

void* EGLContextPlatform::currentContext() const {
    EGLContext context = eglGetCurrentContext();
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

void EGLContextPlatform::destroyContext(void* context) {
    EGLDisplay current = display();
    if (current == nullptr || context == nullptr) return;
    // EGL defers the destruction of a context that is still current somewhere until it is
    // released there, so this never pulls a context from under a thread.
    eglDestroyContext(current, static_cast<EGLContext>(context));
}

std::string EGLContextPlatform::refusal() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mRefusal;
}

std::string EGLContextPlatform::memoryBound() const {
    return DriverAddressSpace::limitMiB() >= 0 ? "ulimit -v" : "";
}

bool EGLContextPlatform::checksCompilerRoom() const { return DriverAddressSpace::limitMiB() >= 0; }

std::string EGLContextPlatform::admitCompiler(CompilerWork work, int width, int height) {
    return mCompilerRoom.admit(work, width, height);
}

void EGLContextPlatform::compilerDone() { mCompilerRoom.done(); }

void* EGLContextPlatform::procAddress(const char* name) const {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

}  // namespace Tolvane::Core
