// A render thread draws every frame of a composition while another thread seeks under the draw
// lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Compositions/RenderThread.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

TEST(DrawLoop, RenderThreadStepsThroughEveryFrameWhileAnotherThreadSeeks) {
    constexpr int kFrames = 20;  // 2 s at 10 fps
    RenderThread worker;
    void* context = nullptr;
    std::unique_ptr<Config> config;
    std::unique_ptr<RenderManager> manager;
    worker.sync([&] {
        context = GLContextGet(0, 0, nullptr);
        if (context == nullptr || !GLContextMakeCurrent(context)) return;
        config = std::make_unique<Config>(kFrames, 1, 10.0, kFrames, "main", TemplateTypeBlank);
        config->setBackgroundColor({0, 0, 0, 0});
        manager = std::make_unique<RenderManager>(config.get(), context, false, 0, -1);
        // A 1 x 1 dot in column f at frame f.
        RenderAVLayer* dot = manager->addSolid({1, 1, 1, 1}, "dot", 1, 1);
        std::shared_ptr<KeyframeStream> position = dot->transformManager()->positionStream();
        position->addKeyframe(0, PropertyValue(Vec3T<float>(0.5f, 0.5f, 0), true), 1);
        position->addKeyframe(1900, PropertyValue(Vec3T<float>(19.5f, 0.5f, 0), true), 1);
    });
    ASSERT_NE(manager, nullptr) << "no GL context for the render thread";

    std::atomic<bool> done{false};
    std::vector<int64_t> drawn;
    std::vector<int> dotColumn;
    bool steppedPastEnd = true;
    worker.async(
        [&] {
            for (;;) {
                manager->draw();
                // The time is shared with the seeking thread: read under the draw lock too.
                manager->drawLock().wait();
                drawn.push_back(manager->currentLocalTime().frame());
                manager->drawLock().signal(1);
                const std::vector<Rgba8> row = ReadTexture(*manager->getOutputTexture());
                int column = -1;
                for (int x = 0; x < kFrames; ++x) {
                    if (row[static_cast<size_t>(x)][0] == 255) column = x;
                }
                dotColumn.push_back(column);
                if (manager->isComeToEnd()) break;
                if (!manager->stepForward()) break;
            }
            steppedPastEnd = manager->stepForward();
            done = true;
        },
        false);

    // Seeks to where the tree already is: a real change of the shared time that must not race
    // with the render thread, while leaving the frame sequence intact.
    int seeks = 0;
    while (!done) {
        manager->drawLock().wait();
        manager->setCurrentCompTime(manager->currentLocalTime());
        manager->drawLock().signal(1);
        ++seeks;
        std::this_thread::yield();
    }
    worker.sync([&] {
        manager.reset();
        config.reset();
        GLContextDoneUse(context);
    });

    ASSERT_EQ(drawn.size(), static_cast<size_t>(kFrames));
    for (int f = 0; f < kFrames; ++f) {
        EXPECT_EQ(drawn[static_cast<size_t>(f)], f);
        EXPECT_EQ(dotColumn[static_cast<size_t>(f)], f);
    }
    EXPECT_FALSE(steppedPastEnd);
    EXPECT_GT(seeks, 0);
}
