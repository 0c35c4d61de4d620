// The process-wide pool of OpenGL ES contexts. Every drawing thread (a player's display thread,
// an exporter's render thread, the text builder's worker) takes a context, makes it current on
// itself, draws, and gives it back when it is torn down; a returned context goes to the next
// thread that asks, most recently returned first, so contexts are created once and reused.
//
// Contexts come from the installed GLContextPlatform (on Linux: EGL on Mesa's surfaceless
// platform, contexts with no surface that draw only into framebuffer objects). Every pooled
// context shares one share group, held by a root context that is never handed out, so GL
// objects made on one drawing thread are visible on the others. Without an installed platform
// the pool hands out nothing and says so in the log.
//
// Engine code sees contexts as opaque pointers and reaches the pool through the functions at
// the end of this file. A context is used by one thread at a time; GLContextDoneUse detaches it
// from the calling thread before it can be handed to another.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace Tolvane::Core {

class GLContextPlatform;

class GLContextPool {
public:
    // The single pool, created on the first call (safe against concurrent first calls). It
    // works on whichever platform is installed at the time of each call.
    static GLContextPool* shared();

    // A pool of its own on the given platform (not owned); null means the installed one.
    explicit GLContextPool(GLContextPlatform* platform);
    // Destroys the idle contexts and the share root; handed-out contexts are left alone.
    ~GLContextPool();

    // Hands out the most recently returned idle context, or a new one; null, with a log line,
    // when there is no platform or it offers no OpenGL ES context.
    void* getContext();
    // Takes a handed-out context back into the idle list; contexts the pool did not hand out,
    // or already got back, are ignored.
    void releaseContext(void* context);
    // Destroys every idle context; handed-out contexts are untouched.
    void drainPool();

    // Makes the context current on the calling thread without a surface; null detaches the
    // thread's context. False (with a log line) when the platform refuses or there is none.
    bool makeCurrent(void* context);
    // The calling thread's current context, or null.
    void* currentContext() const;

    size_t idleCount();
    size_t workingCount();

    GLContextPool(const GLContextPool&) = delete;
    GLContextPool& operator=(const GLContextPool&) = delete;

private:
    GLContextPlatform* platform() const;

    std::mutex mPoolLock;
    std::vector<void*> mWorkingContexts;
    std::vector<void*> mContextPool;

    GLContextPlatform* mPlatform = nullptr;
    void* mShareRoot = nullptr;
};

// Takes a context from the shared pool. The size and share context are accepted and ignored:
// every pooled context draws into framebuffer objects and shares the pool's share group.
void* GLContextGet(int width, int height, void* shareContext);
// Makes the context current on the calling thread (null detaches); false when refused.
bool GLContextMakeCurrent(void* context);
void* GLContextGetCurrentContext();
// Detaches the calling thread's current context, then gives the context back to the pool. Call
// it on the thread that used the context, after its render tree released its GL objects.
void GLContextDoneUse(void* context);
void DrainGLContextPool();
// Why the platform refused a context (GLContextPlatform::refusal); empty when it did not say.
std::string GLContextRefusal();

}  // namespace Tolvane::Core
