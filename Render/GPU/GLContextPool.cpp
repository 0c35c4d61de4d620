/*
 * Lends GL contexts to drawing threads and keeps the returned ones for reuse. A context moves from
 * the idle list to the working list in getContext and back in releaseContext, with one mutex
 * guarding both lists and the creation of the share root. The free functions at the end go through
 * the shared pool, apart from the refusal text, which is asked of the installed platform directly.
 */
#include "Render/GPU/GLContextPool.h"

#include <algorithm>

#include "Render/GPU/GLContextPlatform.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

GLContextPool* GLContextPool::shared() {
    // A function-local static is initialised once even when threads race for it.
    static GLContextPool* pool = new GLContextPool(nullptr);
    // The pool is never deleted, so its destructor does not run at process exit, when other
    // threads may still hold contexts.
    return pool;
}

GLContextPool::GLContextPool(GLContextPlatform* platform) : mPlatform(platform) {}

GLContextPool::~GLContextPool() {
    // drainPool takes mPoolLock itself and the mutex is not recursive, so the lock must not be
    // held here.
    drainPool();
    GLContextPlatform* owner = platform();
    if (owner != nullptr && mShareRoot != nullptr) owner->destroyContext(mShareRoot);
}

GLContextPlatform* GLContextPool::platform() const {
    return mPlatform != nullptr ? mPlatform : GLContextPlatform::installed();
}

void* GLContextPool::getContext() {
    // The lock stays held while contexts are created, so two threads asking first at the same time
    // cannot each make a share root.
    std::lock_guard<std::mutex> lock(mPoolLock);
    if (!mContextPool.empty()) {
        void* context = mContextPool.back();
        mContextPool.pop_back();
        mWorkingContexts.push_back(context);
        return context;
    }
    GLContextPlatform* owner = platform();
    if (owner == nullptr) {
        ZELogError("GLContextPool: no GL context platform is installed");
        return nullptr;
    }
    if (!owner->openDisplay()) return nullptr;
    // The root is kept even when the context created after it is refused; the next call then tries
    // again with the same root.
    if (mShareRoot == nullptr) {
        mShareRoot = owner->createContext(nullptr);
        if (mShareRoot == nullptr) return nullptr;
    }
    void* context = owner->createContext(mShareRoot);
    if (context != nullptr) mWorkingContexts.push_back(context);
    return context;
}

void GLContextPool::releaseContext(void* context) {
    std::lock_guard<std::mutex> lock(mPoolLock);
    auto it = std::find(mWorkingContexts.begin(), mWorkingContexts.end(), context);
    // Ignoring an unknown context keeps a double release from listing it as idle twice, which
    // would hand one context to two threads.
    if (it == mWorkingContexts.end()) return;
    mWorkingContexts.erase(it);
    mContextPool.push_back(context);
}

void GLContextPool::drainPool() {
    std::lock_guard<std::mutex> lock(mPoolLock);
    // The platform defers the destruction of a context that is still current somewhere until
    // it is released there, so draining never pulls a context from under a thread.
    GLContextPlatform* owner = platform();
    if (owner != nullptr) {
        for (void* context : mContextPool) owner->destroyContext(context);
    }
    mContextPool.clear();
}

bool GLContextPool::makeCurrent(void* context) {
    GLContextPlatform* owner = platform();
    if (owner == nullptr) {
        if (context == nullptr) return true;  // nothing can have been made current
        ZELogError("GLContextPool: makeCurrent without a GL context platform");
        return false;
    }
    return owner->makeCurrent(context);
}

void* GLContextPool::currentContext() const {
    GLContextPlatform* owner = platform();
    return owner != nullptr ? owner->currentContext() : nullptr;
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
    // Detaching must come first: once the context is in the idle list, another thread may take it
    // and make it current.
    pool->makeCurrent(nullptr);
    pool->releaseContext(context);
}

void DrainGLContextPool() { GLContextPool::shared()->drainPool(); }

std::string GLContextRefusal() {
    GLContextPlatform* platform = GLContextPlatform::installed();
    return platform != nullptr ? platform->refusal() : std::string();
}

}  // namespace Tolvane::Core
