// Rows for effects that need the real layer path: effects that read another layer of their
// composition or grow their layer's texture. A 1280 x 720 composition holds a second layer (the
// fixture's input picture, id given to the configure function) under the layer whose chain is
// timed (both pictures owned by the composition); each iteration is one frame of that layer's
// effect chain on the fixture's input.
#pragma once

#include <functional>
#include <string>

#include "EffectBench.h"

namespace TolvaneBench {

using LayerEffectBenchConfigure =
    std::function<void(Tolvane::Core::RenderEffect& effect, const std::string& otherLayerId)>;

void RunLayerEffectBench(benchmark::State& state, const std::string& matchName,
                         const LayerEffectBenchConfigure& configure);

}  // namespace TolvaneBench

#define TL_LAYER_EFFECT_BENCH(id, matchName, configure)                 \
    static void BM_LayerEffect_##id(benchmark::State& state) {          \
        TolvaneBench::RunLayerEffectBench(state, matchName, configure); \
    }                                                                   \
    BENCHMARK(BM_LayerEffect_##id)->Unit(benchmark::kMillisecond)->Name("effect/" matchName)
