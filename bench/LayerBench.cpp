// Per-frame layer work: mapping composition time to local time with time extension, evaluating
// the transform streams, and the world matrix through a chain of parent links.
#include <benchmark/benchmark.h>

#include <memory>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/TransformManager.h"

using namespace Tolvane::Core;

namespace {

// A chain of three null layers under one composition. Each layer after the first links to the one
// made before it, so the leaf has two ancestors. The benchmarks build a Scene before their timed
// loop, so none of this setup is counted.
struct Scene {
    Scene() : root(std::make_unique<RenderManager>(nullptr, false, 0u, -1)) {
        root->setCompSize(1920, 1080);
        root->setCompDuration(TimeUnit(20.0, 30.0), false);
        RenderLayer* parent = nullptr;
        for (int i = 0; i < 3; ++i) {
            auto* layer = new RenderNullLayer(root.get());
            root->addLayer(layer, false, GroupContent);
            layer->setLayerDuration(TimeUnit(10.0, 30.0));
            auto position = layer->transformManager()->positionStream();
            position->addKeyframe(0, PropertyValue(Vec3T<float>(0.0f, 0.0f, 0.0f), true),
                                  kInterpolatorLinear);
            // With linear interpolation the position halfway between the two keys, at 2500, is
            // (50, 25, 0), so evaluating it takes a real blend and not just a copy of a key.
            position->addKeyframe(5000, PropertyValue(Vec3T<float>(100.0f, 50.0f, 0.0f), true),
                                  kInterpolatorLinear);
            layer->setRotation(Vec3T<float>(0.0f, 0.0f, 15.0f));
            if (parent != nullptr) layer->setLinkedLayerID(parent->layerID());
            parent = layer;
            leaf = layer;
        }
        // Only the leaf gets time extension, and its duration is then raised from the 10.0 set in
        // the loop to 20.0; its ancestors keep 10.0 and no extension.
        auto data = std::make_shared<LayerTimeExtendData>();
        data->mode = LayerTimeExtendData::kModeLoop;
        data->headDuration = 2.0;
        data->tailDuration = 3.0;
        leaf->setTimeExtendData(data);
        leaf->setLayerDuration(TimeUnit(20.0, 30.0));
    }
    std::unique_ptr<RenderManager> root;
    RenderLayer* leaf = nullptr;
};

void BM_ParentTimeToLocalTimeExtended(benchmark::State& state) {
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.leaf->parentTimeToLocalTime(TimeUnit(frame, 30.0)));
        // 7 and 600 share no factor, so the index visits each of 0 to 599 once before repeating:
        // 595 is followed by 602 % 600 = 2.
        frame = (frame + 7) % 600;
    }
}
BENCHMARK(BM_ParentTimeToLocalTimeExtended);

void BM_PrepareTransformForTime(benchmark::State& state) {
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        scene.leaf->transformManager()->prepareForTime(TimeUnit(frame, 30.0));
        frame = (frame + 7) % 300;
    }
}
BENCHMARK(BM_PrepareTransformForTime);

void BM_WorldMatrixThroughThreeParents(benchmark::State& state) {
    Scene scene;
    // No time is set between iterations, so each call asks for the matrix of the same unchanged
    // chain.
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.leaf->getCurrentWorldAETransformWithLocal());
    }
}
BENCHMARK(BM_WorldMatrixThroughThreeParents);

}  // namespace
