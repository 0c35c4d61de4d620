#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Render/GPU/Driver.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/GLContextPlatform.h"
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

namespace {

// A platform whose contexts are numbered handles; it records what the pool asks of it.
class FakeContextPlatform : public GLContextPlatform {
public:
    bool openDisplay() override {
        ++displayOpens;
        return displayWorks;
    }
    void* createContext(void* shareContext) override {
        shareContexts.push_back(shareContext);
        return &handles[created++];
    }
    bool makeCurrent(void* context) override {
        current = context;
        return true;
    }
    void* currentContext() const override { return current; }
    void destroyContext(void* context) override { destroyed.push_back(context); }
    void* procAddress(const char*) const override { return nullptr; }

    bool displayWorks = true;
    int displayOpens = 0;
    int created = 0;
    int handles[8] = {};
    void* current = nullptr;
    std::vector<void*> shareContexts;
    std::vector<void*> destroyed;
};

// Puts the installed platform back at the end of a test.
class PlatformRestorer {
public:
    PlatformRestorer() : mSaved(GLContextPlatform::installed()) {}
    ~PlatformRestorer() { GLContextPlatform::install(mSaved); }

private:
    GLContextPlatform* mSaved;
};

}  // namespace

TEST(GLContextPool, ContextsComeFromThePlatformInOneShareGroup) {
    FakeContextPlatform fake;
    {
        GLContextPool pool(&fake);
        void* a = pool.getContext();
        void* b = pool.getContext();
        ASSERT_EQ(fake.created, 3);  // the share root, then the two handed out
        void* root = &fake.handles[0];
        EXPECT_EQ(fake.shareContexts, (std::vector<void*>{nullptr, root, root}));
        EXPECT_EQ(a, &fake.handles[1]);
        EXPECT_EQ(b, &fake.handles[2]);

        EXPECT_TRUE(pool.makeCurrent(a));
        EXPECT_EQ(pool.currentContext(), a);
        pool.releaseContext(a);
        EXPECT_EQ(pool.getContext(), a);  // reused: nothing new is created
        EXPECT_EQ(fake.created, 3);
        pool.releaseContext(a);
        pool.drainPool();
        EXPECT_EQ(fake.destroyed, (std::vector<void*>{a}));
        fake.destroyed.clear();
        pool.releaseContext(b);
    }
    // The pool's end destroys its idle contexts, then the share root.
    EXPECT_EQ(fake.destroyed, (std::vector<void*>{&fake.handles[2], &fake.handles[0]}));
}

TEST(GLContextPool, ADisplayThatFailsGivesNoContext) {
    FakeContextPlatform fake;
    fake.displayWorks = false;
    GLContextPool pool(&fake);
    EXPECT_EQ(pool.getContext(), nullptr);
    EXPECT_EQ(fake.created, 0);
    EXPECT_EQ(pool.workingCount(), 0u);
}

TEST(GLContextPool, WithoutAPlatformTheSharedPoolFailsWithALogLine) {
    PlatformRestorer restorer;
    DrainGLContextPool();  // idle contexts would be handed out without asking the platform
    GLContextPlatform::install(nullptr);

    testing::internal::CaptureStdout();
    EXPECT_EQ(GLContextGet(0, 0, nullptr), nullptr);
    int notAContext = 0;
    EXPECT_FALSE(GLContextMakeCurrent(&notAContext));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("no GL context platform is installed"), std::string::npos) << log;
    EXPECT_NE(log.find("makeCurrent without a GL context platform"), std::string::npos) << log;

    EXPECT_TRUE(GLContextMakeCurrent(nullptr));  // detaching nothing is not a failure
    EXPECT_EQ(GLContextGetCurrentContext(), nullptr);
}

TEST(GLContextPool, TheLibraryInstallsAPlatform) {
    // Installed by the platform service when the library loads; the pool and the driver table
    // find their contexts and entry points through it.
    GLContextPlatform* platform = GLContextPlatform::installed();
    ASSERT_NE(platform, nullptr);
    GLTestContext context;
    ASSERT_TRUE(context.valid()) << context.error();
    EXPECT_EQ(platform->currentContext(), context.context());
}
