// bench_effects rows of the 3D mesh effects: one per match name. The bench tree has no
// composition, so the faces show the tree's transparent picture: the rows time the camera,
// sorting, upload and drawing of the mesh.
#include "EffectBench.h"
#include "Render/Effects/ThreeD/Quick3DSceneShader.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/Driver.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

TL_EFFECT_BENCH(SimpleBox, "ZE_Simple_Box",
                [](RenderEffect& e) { SetBenchParameter(e, "ZE_Simple_Box-0046", 30.0); });
TL_EFFECT_BENCH(SimpleCylinder, "ZE_Simple_Cylinder", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Simple_Cylinder-0002", 200.0);
    SetBenchParameter(e, "ZE_Simple_Cylinder-0003", 300.0);
    SetBenchParameter(e, "ZE_Simple_Cylinder-0004", 64.0);
    SetBenchParameter(e, "ZE_Simple_Cylinder-0005", 16.0);
});

// The ray-marched scene: a sphere of radius 200 half a thousand units in front of the bench
// tree's camera (the identity: the eye at the origin looking down -z), anti-aliasing off and at
// level 2 (3 x 3 samples on edge pixels). The scene program's compile time is its own row.
namespace {

void Quick3DSphere(RenderEffect& e, int antiAlias) {
    SetBenchParameter(e, "ZE_Quick3D-0005", 4.0);
    SetBenchParameter(e, "ZE_Quick3D-0004", 1.0);
    SetBenchParameter(e, "ZE_Quick3D-0012", 200.0);
    SetBenchParameter(e, "ZE_Quick3D-0057", -500.0);
    for (const char* key : {"ZE_Quick3D-0061", "ZE_Quick3D-0062", "ZE_Quick3D-0063"}) {
        SetBenchParameter(e, key, 100.0);
    }
    SetBenchParameter(e, "ZE_Quick3D-0154", 2.0);
    SetBenchParameter(e, "ZE_Quick3D-0156", PropertyValue(ColorT<float>(1.0f, 0.5f, 0.2f, 1.0f)));
    SetBenchParameter(e, "ZE_Quick3D-0298", 100.0);
    SetBenchParameter(e, "ZE_Quick3D-0297", static_cast<double>(antiAlias));
}

void BM_Quick3DAntiAlias(benchmark::State& state) {
    RunEffectBench(state, "ZE_Quick3D", [](RenderEffect& e) { Quick3DSphere(e, 2); });
}

void BM_Quick3DCompile(benchmark::State& state) {
    EffectBenchFixture& gpu = EffectBenchGPU();
    if (!gpu.ready) {
        state.SkipWithError("no OpenGL ES context from EGL");
        return;
    }
    Quick3DSceneChoices choices;
    choices.modelPresent[0] = true;
    choices.modelType[0] = 3;
    for (auto _ : state) {
        Quick3DSceneShader scene;
        scene.prepare(choices);
        if (!scene.shader()) state.SkipWithError("the scene program does not build");
        Driver::GL()->glFinish();
    }
}

}  // namespace

TL_EFFECT_BENCH(Quick3D, "ZE_Quick3D", [](RenderEffect& e) { Quick3DSphere(e, 0); });
BENCHMARK(BM_Quick3DAntiAlias)
    ->Unit(benchmark::kMillisecond)
    ->Name("effect/ZE_Quick3D anti-alias 2");
BENCHMARK(BM_Quick3DCompile)
    ->Unit(benchmark::kMillisecond)
    ->Name("ZE_Quick3D scene program compile");
