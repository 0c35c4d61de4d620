// bench_effects: one row per effect match name, each drawing the effect once per iteration on a
// 1280 x 720 picture (ms per effect per frame on the machine's OpenGL ES), beside a plain
// full-screen copy measured in the same run (EffectsCopyBench.cpp). Each family of effects adds
// its rows in a file of its own in this folder:
//
//     TL_EFFECT_BENCH(Gamma, "ZE_Gamma",
//                     [](RenderEffect& e) { SetBenchParameter(e, "ZE_Gamma-0001", 2.0); });
//
// The configure function sets parameters before the timed loop (it may be null).
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffect.h"

namespace TolvaneBench {

constexpr int kEffectBenchWidth = 1280;
constexpr int kEffectBenchHeight = 720;

// The root of the benchmark's tree, standing in for the render manager.
class EffectBenchTree : public Tolvane::Core::RenderLayer {
public:
    EffectBenchTree();
    bool hasContent() const override { return true; }
    std::shared_ptr<Tolvane::Core::GLGlobalSettings> glGlobalSettings() const override {
        return settings;
    }
    std::shared_ptr<Tolvane::Core::GLGlobalSettings> settings;
};

// One context, tree, input picture (a colourful pattern with a transparent border) and target
// for the whole program; ready is false when EGL gave no context.
struct EffectBenchFixture {
    EffectBenchFixture();
    void* context = nullptr;
    std::unique_ptr<EffectBenchTree> tree;
    std::shared_ptr<Tolvane::Core::GLTexture> input;
    std::shared_ptr<Tolvane::Core::GLTexture> target;
    std::shared_ptr<Tolvane::Core::GLRenderDestination> destination;
    bool ready = false;
};
EffectBenchFixture& EffectBenchGPU();

using EffectBenchConfigure = std::function<void(Tolvane::Core::RenderEffect&)>;

// Times effect.draw on the fixture's input into its target, glFinish after each draw. The row
// fails when the registry does not know the name or the effect draws nothing.
void RunEffectBench(benchmark::State& state, const std::string& matchName,
                    const EffectBenchConfigure& configure);

// Constant values for a parameter stream of the effect ("ZE_Gamma-0001").
void SetBenchParameter(Tolvane::Core::RenderEffect& effect, const std::string& key, double value);
void SetBenchParameter(Tolvane::Core::RenderEffect& effect, const std::string& key,
                       const Tolvane::Core::PropertyValue& value);

}  // namespace TolvaneBench

#define TL_EFFECT_BENCH(id, matchName, configure)                  \
    static void BM_Effect_##id(benchmark::State& state) {          \
        TolvaneBench::RunEffectBench(state, matchName, configure); \
    }                                                              \
    BENCHMARK(BM_Effect_##id)->Unit(benchmark::kMillisecond)->Name("effect/" matchName)
