#include "Render/GPU/GLContextPool.h"

#include <algorithm>
#include <cstring>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane {
namespace Core {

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
    ZELogWarn("GLContextPool: no surfaceless EGL platform, using the default display");
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

GLContextPool* GLContextPool::shared() {
    // A function-local static is initialised once even when threads race for it.
    static GLContextPool* pool = new GLContextPool();
    return pool;
}

bool GLContextPool::initDisplayLocked() {
    if (mDisplay != nullptr) return true;
    if (mDisplayFailed) return false;
    mDisplayFailed = true;  // cleared below on success; a broken EGL is reported once

    EGLDisplay display = openSurfacelessDisplay();
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        ZELogError("GLContextPool: eglInitialize failed (0x%04x)", eglGetError());
        return false;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!hasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        ZELogError("GLContextPool: EGL %d.%d lacks EGL_KHR_surfaceless_context", major, minor);
        return false;
    }
    mUseConfigless = hasExtension(extensions, "EGL_KHR_no_config_context") ||
                     hasExtension(extensions, "EGL_MESA_configless_context");
    if (!mUseConfigless) {
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
            ZELogError("GLContextPool: no EGL config for OpenGL ES");
            return false;
        }
        mConfig = config;
    }
    mDisplay = display;
    mDisplayFailed = false;
    ZELogInfo("GLContextPool: EGL %d.%d surfaceless display ready", major, minor);
    return true;
}

void* GLContextPool::createContextLocked(void* shareContext) {
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLConfig config = mUseConfigless ? EGL_NO_CONFIG_KHR : static_cast<EGLConfig>(mConfig);
    // OpenGL ES 3 first; a driver without it (or limited to ES 2) gets an ES 2 context.
    for (EGLint version : {3, 2}) {
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
        EGLContext context = eglCreateContext(mDisplay, config,
                                              static_cast<EGLContext>(shareContext), attributes);
        if (context != EGL_NO_CONTEXT) return context;
    }
    ZELogError("GLContextPool: eglCreateContext failed (0x%04x)", eglGetError());
    return nullptr;
}

void* GLContextPool::getContext() {
    std::lock_guard<std::mutex> lock(mPoolLock);
    if (!mContextPool.empty()) {
        void* context = mContextPool.back();
        mContextPool.pop_back();
        mWorkingContexts.push_back(context);
        return context;
    }
    if (!initDisplayLocked()) return nullptr;
    if (mShareRoot == nullptr) {
        mShareRoot = createContextLocked(nullptr);
        if (mShareRoot == nullptr) return nullptr;
    }
    void* context = createContextLocked(mShareRoot);
    if (context != nullptr) mWorkingContexts.push_back(context);
    return context;
}

void GLContextPool::releaseContext(void* context) {
    std::lock_guard<std::mutex> lock(mPoolLock);
    auto it = std::find(mWorkingContexts.begin(), mWorkingContexts.end(), context);
    if (it == mWorkingContexts.end()) return;
    mWorkingContexts.erase(it);
    mContextPool.push_back(context);
}

void GLContextPool::drainPool() {
    std::lock_guard<std::mutex> lock(mPoolLock);
    // EGL defers the destruction of a context that is still current somewhere until it is
    // released there, so draining never pulls a context from under a thread.
    for (void* context : mContextPool) {
        eglDestroyContext(mDisplay, static_cast<EGLContext>(context));
    }
    mContextPool.clear();
}

bool GLContextPool::makeCurrent(void* context) {
    EGLDisplay display;
    {
        std::lock_guard<std::mutex> lock(mPoolLock);
        display = mDisplay;
    }
    if (display == nullptr) {
        if (context == nullptr) return true;  // nothing was ever made current
        ZELogError("GLContextPool: makeCurrent without an EGL display");
        return false;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(context))) {
        ZELogError("GLContextPool: eglMakeCurrent failed (0x%04x)", eglGetError());
        return false;
    }
    return true;
}

void* GLContextPool::currentContext() const {
    EGLContext context = eglGetCurrentContext();
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

size_t GLContextPool::idleCount() {
    std::lock_guard<std::mutex> lock(mPoolLock);
    return mContextPool.size();
}

size_t GLContextPool::workingCount() {
    std::lock_guard<std::mutex> lock(mPoolLock);
    return mWorkingContexts.size();
}

void* GLContextGet(int, int, void*) { return GLContextPool::shared()->getContext(); }

bool GLContextMakeCurrent(void* context) { return GLContextPool::shared()->makeCurrent(context); }

void* GLContextGetCurrentContext() { return GLContextPool::shared()->currentContext(); }

void GLContextDoneUse(void* context) {
    GLContextPool* pool = GLContextPool::shared();
    pool->makeCurrent(nullptr);
    pool->releaseContext(context);
}

void DrainGLContextPool() { GLContextPool::shared()->drainPool(); }

}  // namespace Core
}  // namespace Tolvane
