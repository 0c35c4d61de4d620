#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Render/GPU/Driver.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLError.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

// The pool is process-wide; every test here runs in its own process (ctest), and each starts by
// draining what earlier tests of a direct run left idle.

TEST(GLContextPool, ReturnedContextIsReusedMostRecentFirst) {
    GLContextPool* pool = GLContextPool::shared();
    pool->drainPool();
    void* a = GLContextGet(1280, 720, nullptr);
    void* b = GLContextGet(1280, 720, nullptr);
    ASSERT_NE(a, nullptr) << "no OpenGL ES context from EGL";
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);

    GLContextDoneUse(a);
    EXPECT_EQ(GLContextGet(0, 0, nullptr), a);

    GLContextDoneUse(a);
    GLContextDoneUse(b);
    EXPECT_EQ(GLContextGet(0, 0, nullptr), b);
    EXPECT_EQ(GLContextGet(0, 0, nullptr), a);
    GLContextDoneUse(a);
    GLContextDoneUse(b);
}

TEST(GLContextPool, DoubleReturnAndForeignContextsAreIgnored) {
    GLContextPool* pool = GLContextPool::shared();
    pool->drainPool();
    void* a = GLContextGet(0, 0, nullptr);
    ASSERT_NE(a, nullptr);
    const size_t working = pool->workingCount();
    GLContextDoneUse(a);
    GLContextDoneUse(a);
    EXPECT_EQ(pool->idleCount(), 1u);
    EXPECT_EQ(pool->workingCount(), working - 1);

    int notAContext = 0;
    pool->releaseContext(&notAContext);
    EXPECT_EQ(pool->idleCount(), 1u);
}

TEST(GLContextPool, DrainDropsIdleContextsOnly) {
    GLContextPool* pool = GLContextPool::shared();
    pool->drainPool();
    void* idle = GLContextGet(0, 0, nullptr);
    void* busy = GLContextGet(0, 0, nullptr);
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(busy, nullptr);
    GLContextDoneUse(idle);
    DrainGLContextPool();
    EXPECT_EQ(pool->idleCount(), 0u);

    void* fresh = GLContextGet(0, 0, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(GLContextMakeCurrent(fresh));
    EXPECT_EQ(GLContextGetCurrentContext(), fresh);
    GLContextDoneUse(fresh);
    EXPECT_EQ(GLContextGetCurrentContext(), nullptr);

    // A context handed out before the drain can still be given back.
    GLContextDoneUse(busy);
    EXPECT_EQ(pool->idleCount(), 2u);
    DrainGLContextPool();
}

TEST(GLContextPool, ObjectsAreSharedBetweenPooledContexts) {
    GLTestContext first;
    ASSERT_TRUE(first.valid()) << first.error();
    std::shared_ptr<GLTexture> texture = MakeSolidTexture(2, 2, {10, 20, 30, 255});
    Driver::GL()->glFinish();
    bool sharedAndRead = false;
    std::thread([&] {
        GLTestContext second;
        if (!second.valid()) return;
        sharedAndRead = Driver::GL()->glIsTexture(texture->id) == GL_TRUE &&
                        ReadTexture(*texture)[3] == Rgba8{10, 20, 30, 255};
    }).join();
    EXPECT_TRUE(sharedAndRead);
}

// Four threads take contexts at once, each draws its own picture through a tree of its own and
// reads it back; the contexts go back to the pool from the threads that used them.
TEST(GLContextPool, FourThreadsDrawTheirOwnPictures) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 3;
    std::atomic<int> good{0};
    std::vector<std::string> problems(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &good, &problems] {
            for (int round = 0; round < kRounds; ++round) {
                GLTestContext context;
                if (!context.valid()) {
                    problems[t] = context.error();
                    return;
                }
                const Rgba8 colour = {uint8_t(40 * t + 10), uint8_t(200 - 30 * t),
                                      uint8_t(round * 60), 255};
                {
                    GLTestTree tree(8, 4);
                    FullScreenRenderPass copy(&tree, false, 0, -1);
                    copy.setJustCopy(true);
                    copy.buildShader();
                    auto source = MakeSolidTexture(8, 4, colour);
                    auto target = MakeTargetTexture(8, 4);
                    auto destination = std::make_shared<GLRenderDestination>(target);
                    tree.mSettings->mFrameBufferManager->pushDestination(destination);
                    copy.draw(source, TimeUnit());
                    tree.mSettings->mFrameBufferManager->popDestination();
                    const std::vector<Rgba8> pixels = ReadTexture(*target);
                    bool all = true;
                    for (const Rgba8& p : pixels) all = all && p == colour;
                    if (all && GLCheckError("thread drawing")) {
                        ++good;
                    } else {
                        problems[t] = "wrong picture: " + ToString(pixels[0]);
                    }
                    tree.mSettings->updateAfterDraw(TimeUnit());
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(problems[t], "") << "thread " << t;
    EXPECT_EQ(good.load(), kThreads * kRounds);
    EXPECT_EQ(GLContextPool::shared()->workingCount(), 0u);
}
