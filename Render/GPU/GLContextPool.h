// The process-wide pool of OpenGL ES contexts. Every drawing thread (a player's display thread,
// an exporter's render thread, the text builder's worker) takes a context, makes it current on
// itself, draws, and gives it back when it is torn down; a returned context goes to the next
// thread that asks, most recently returned first, so contexts are created once and reused.
//
// Platform: EGL on Mesa's surfaceless platform. Contexts have no surface (EGL_KHR_surfaceless_
// context) and draw only into framebuffer objects. Every pooled context shares one share group,
// held by a root context that is never handed out, so GL objects made on one drawing thread are
// visible on the others. A context is OpenGL ES 3 when the driver offers it, else OpenGL ES 2.
//
// Engine code sees contexts as opaque pointers and reaches the pool through the functions at
// the end of this file. A context is used by one thread at a time; GLContextDoneUse detaches it
// from the calling thread before it can be handed to another.
#pragma once

#include <mutex>
#include <vector>

namespace Tolvane {
namespace Core {

class GLContextPool {
public:
    // The single pool, created on the first call (safe against concurrent first calls).
    static GLContextPool* shared();

    // Hands out the most recently returned idle context, or a new one; null when EGL offers no
    // OpenGL ES context at all (logged once).
    void* getContext();
    // Takes a handed-out context back into the idle list; contexts the pool did not hand out,
    // or already got back, are ignored.
    void releaseContext(void* context);
    // Destroys every idle context; handed-out contexts are untouched.
    void drainPool();

    // Makes the context current on the calling thread without a surface; null detaches the
    // thread's context. False (with a log line) when EGL refuses.
    bool makeCurrent(void* context);
    // The calling thread's current context, or null.
    void* currentContext() const;

    size_t idleCount();
    size_t workingCount();

    GLContextPool(const GLContextPool&) = delete;
    GLContextPool& operator=(const GLContextPool&) = delete;

private:
    GLContextPool() = default;

    bool initDisplayLocked();
    void* createContextLocked(void* shareContext);

    std::mutex mPoolLock;
    std::vector<void*> mWorkingContexts;
    std::vector<void*> mContextPool;

    void* mDisplay = nullptr;
    void* mShareRoot = nullptr;
    bool mUseConfigless = false;
    void* mConfig = nullptr;
    bool mDisplayFailed = false;
};

// Takes a context from the shared pool. The size and share context are accepted and ignored:
// every pooled context draws into framebuffer objects and shares the pool's share group.
void* GLContextGet(int width, int height, void* shareContext);
// Makes the context current on the calling thread (null detaches); false when EGL refuses.
bool GLContextMakeCurrent(void* context);
void* GLContextGetCurrentContext();
// Detaches the calling thread's current context, then gives the context back to the pool. Call
// it on the thread that used the context, after its render tree released its GL objects.
void GLContextDoneUse(void* context);
void DrainGLContextPool();

}  // namespace Core
}  // namespace Tolvane
