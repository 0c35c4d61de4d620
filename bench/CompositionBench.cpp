// Frames per second of a 1280 x 720 composition of ten image layers, each moved by keyframes,
// rotated, scaled and half transparent, drawn by the render manager on the machine's OpenGL ES
// (llvmpipe in CI). Each frame ends with glFinish, so the rate counts finished pictures.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/TransformManager.h"

using namespace Tolvane::Core;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kLayers = 10;
constexpr double kFps = 30.0;
constexpr unsigned long kFrames = 300;

// The tree, its image and a private scratch folder for the image file.
struct Scene {
    Scene() {
        context = GLContextGet(kWidth, kHeight, nullptr);
        if (context == nullptr || !GLContextMakeCurrent(context)) return;
        char folderTemplate[] = "/tmp/tolvane-bench-XXXXXX";
        if (mkdtemp(folderTemplate) == nullptr) return;
        folder = folderTemplate;
        imagePath = folder + "/layer.png";
        // A 320 x 180 picture with a gradient, written once.
        std::vector<unsigned char> pixels(320 * 180 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<unsigned char>(i / 4 % 320 * 255 / 319);
            pixels[i + 1] = static_cast<unsigned char>(i / 4 / 320 * 255 / 179);
            pixels[i + 2] = 128;
            pixels[i + 3] = 255;
        }
        if (!ImageLoader::instance()->saveToImage(pixels.data(), 320, 180, 320 * 4, imagePath,
                                                  false))
            return;

        config =
            std::make_unique<Config>(kWidth, kHeight, kFps, kFrames, "bench", TemplateTypeBlank);
        config->setBackgroundColor({0, 0, 0, 1});
        manager = std::make_unique<RenderManager>(config.get(), context, false, 0, -1);
        manager->addSolid({0.2f, 0.2f, 0.2f, 1}, "background", kWidth, kHeight);
        const std::string id = manager->createAVFileSource(imagePath, "layer", 0.0, "", true);
        for (int i = 0; i < kLayers; ++i) {
            RenderAVLayer* layer = manager->addAVLayer(manager->source(id));
            const float x = 100.0f + 110.0f * i;
            std::shared_ptr<KeyframeStream> position = layer->transformManager()->positionStream();
            position->addKeyframe(0, PropertyValue(Vec3T<float>(x, 100, 0), true), 1);
            position->addKeyframe(10000, PropertyValue(Vec3T<float>(x, 620, 0), true), 1);
            layer->setRotation(Vec3T<float>(0, 0, 9.0f * i));
            layer->setScale(Vec3T<float>(0.8f + 0.05f * i, 0.8f + 0.05f * i, 1));
            layer->setAlpha(0.5f);
        }
        manager->commit();
    }
    ~Scene() {
        manager.reset();
        config.reset();
        if (!imagePath.empty()) unlink(imagePath.c_str());
        if (!folder.empty()) rmdir(folder.c_str());
        if (context != nullptr) GLContextDoneUse(context);
    }

    void* context = nullptr;
    std::string folder;
    std::string imagePath;
    std::unique_ptr<Config> config;
    std::unique_ptr<RenderManager> manager;
};

void BM_CompositionFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.manager) {
        state.SkipWithError("no OpenGL ES context or scratch folder");
        return;
    }
    RenderManager& manager = *scene.manager;
    int64_t frames = 0;
    for (auto _ : state) {
        manager.setCurrentCompTime(TimeUnit(frames % static_cast<int64_t>(kFrames), kFps));
        manager.draw();
        Driver::GL()->glFinish();
        ++frames;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_CompositionFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
