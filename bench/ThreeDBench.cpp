// Frames per second of a 1280 x 720 composition of six half-transparent 3D solids turned about y
// so that they cross at the centre, drawn as one batch: plainly (argument 0) and depth-peeled
// (argument 1, every peel draws the batch again until an occlusion query finds nothing left).
// Each frame ends with glFinish, so the rate counts finished pictures.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Render/Foundation/Unique.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

using namespace Tolvane::Core;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kLayers = 6;
constexpr double kFps = 30.0;

struct Scene {
    explicit Scene(bool peel) {
        context = GLContextGet(kWidth, kHeight, nullptr);
        if (context == nullptr || !GLContextMakeCurrent(context)) return;
        config = std::make_unique<Config>(kWidth, kHeight, kFps, 300, "bench", TemplateTypeBlank);
        config->setBackgroundColor({0, 0, 0, 1});
        manager = std::make_unique<RenderManager>(config.get(), context, false, 0, -1);
        manager->setOITBlend(peel);
        for (int i = 0; i < kLayers; ++i) {
            const ColorT<float> colour(i % 3 == 0 ? 1.0f : 0.2f, i % 3 == 1 ? 1.0f : 0.2f,
                                       i % 3 == 2 ? 1.0f : 0.2f, 1);
            const std::string id =
                manager->createSolidSource(colour, 640, 480, Unique::GenerateID(), "");
            RenderAVLayer* layer = manager->addAVLayer(manager->source(id));
            layer->addLayerFlags(RenderLayer::kFlag3D);
            layer->setRotation(Vec3T<float>(0, -75.0f + 30.0f * i, 0));
            layer->setAlpha(0.5f);
        }
        manager->commit();
    }
    ~Scene() {
        manager.reset();
        config.reset();
        if (context != nullptr) GLContextDoneUse(context);
    }

    void* context = nullptr;
    std::unique_ptr<Config> config;
    std::unique_ptr<RenderManager> manager;
};

void BM_CrossingThreeDBatch(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    if (!scene.manager) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    int64_t frame = 0;
    for (auto _ : state) {
        scene.manager->draw(nullptr, TimeUnit(frame++ % 300, kFps));
        Driver::GL()->glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrossingThreeDBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
