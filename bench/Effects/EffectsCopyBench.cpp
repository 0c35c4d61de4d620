// The yardstick of bench_effects: one plain full-screen copy of the 1280 x 720 input, drawn the
// way a one-pass effect draws (the tree's quad, the copy program), in the same run as the
// effect rows.
#include "EffectBench.h"

#include "Render/GPU/Driver.h"
#include "Render/GPU/FullScreenRenderPass.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

namespace {

void BM_FullScreenCopy(benchmark::State& state) {
    EffectBenchFixture& gpu = EffectBenchGPU();
    if (!gpu.ready) {
        state.SkipWithError("no OpenGL ES context from EGL");
        return;
    }
    FullScreenRenderPass pass(gpu.tree.get(), false, 0, -1);
    pass.setJustCopy(true);
    pass.buildShader();
    const TimeUnit time;
    for (auto _ : state) {
        pass.draw(gpu.input, time);
        Driver::GL()->glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_FullScreenCopy)->Unit(benchmark::kMillisecond)->Name("copy/full-screen 1280x720");

TL_EFFECT_BENCH(GaussianBlur10, "ZE_Gaussian_Blur",
                [](RenderEffect& e) { SetBenchParameter(e, "ZE_Gaussian_Blur-0001", 10.0); });
