// bench_effects rows of the blurs: one per match name, the blurs with a size at 10 and 60, and
// the lens blur at a large radius on its full scan resolution.
#include "EffectBench.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

namespace {

void BM_GaussianBlur60(benchmark::State& state) {
    RunEffectBench(state, "ZE_Gaussian_Blur",
                   [](RenderEffect& e) { SetBenchParameter(e, "ZE_Gaussian_Blur-0001", 60.0); });
}

void BM_FastBlur60(benchmark::State& state) {
    RunEffectBench(state, "ZE_Fast_Blur", [](RenderEffect& e) {
        SetBenchParameter(e, "ZE_Fast_Blur-0001", 2.0);
        SetBenchParameter(e, "ZE_Fast_Blur-0002", 60.0);
    });
}

void BM_MotionBlur60(benchmark::State& state) {
    RunEffectBench(state, "ADBE Motion Blur", [](RenderEffect& e) {
        SetBenchParameter(e, "ADBE Motion Blur-0001", 45.0);
        SetBenchParameter(e, "ADBE Motion Blur-0002", 60.0);
    });
}

// The lens blur at full scan resolution (quality 1) and a large radius: the main pass's reads of
// the row sums dominate.
void BM_CameraBlur40Quality1(benchmark::State& state) {
    RunEffectBench(state, "ZE_Camera_Blur", [](RenderEffect& e) {
        SetBenchParameter(e, "ZE_Camera_Blur-0002", 40.0);
        SetBenchParameter(e, "ZE_Camera_Blur-0003", 1.0);
    });
}

}  // namespace

BENCHMARK(BM_GaussianBlur60)->Unit(benchmark::kMillisecond)->Name("effect/ZE_Gaussian_Blur 60");
BENCHMARK(BM_FastBlur60)->Unit(benchmark::kMillisecond)->Name("effect/ZE_Fast_Blur 60");
BENCHMARK(BM_MotionBlur60)->Unit(benchmark::kMillisecond)->Name("effect/ADBE Motion Blur 60");
BENCHMARK(BM_CameraBlur40Quality1)
    ->Unit(benchmark::kMillisecond)
    ->Name("effect/ZE_Camera_Blur 40 quality 1");

TL_EFFECT_BENCH(FastBlur10, "ZE_Fast_Blur", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Fast_Blur-0001", 2.0);
    SetBenchParameter(e, "ZE_Fast_Blur-0002", 10.0);
});
TL_EFFECT_BENCH(MotionBlur10, "ADBE Motion Blur", [](RenderEffect& e) {
    SetBenchParameter(e, "ADBE Motion Blur-0001", 45.0);
    SetBenchParameter(e, "ADBE Motion Blur-0002", 10.0);
});
TL_EFFECT_BENCH(BilateralBlur10, "ZE_Bilateral_Blur",
                [](RenderEffect& e) { SetBenchParameter(e, "ZE_Bilateral_Blur-0001", 10.0); });
TL_EFFECT_BENCH(RadialBlur, "CC Radial Blur", [](RenderEffect& e) {
    SetBenchParameter(e, "CC Radial Blur-0002", 20.0);
    SetBenchParameter(e, "CC Radial Blur-0004", PropertyValue(Vec2T<float>(640.0f, 360.0f), true));
});
TL_EFFECT_BENCH(CameraBlur, "ZE_Camera_Blur", nullptr);
