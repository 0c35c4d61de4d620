// The Quick3D scene program apart from the effect's frames: joining its text for a typical scene
// (a layer model and a sphere, smoothly joined, one physically based material and one Blinn-Phong
// material with a depth gradient), and building it (text, compile and link on the machine's
// OpenGL ES). Each build gets a text of its own so that no shader cache answers it.
#include <string>

#include "EffectBench.h"
#include "Render/Effects/ThreeD/Quick3DSceneShader.h"
#include "Render/Effects/ThreeD/Quick3DShaderLib.h"
#include "Render/GPU/GLShader.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

namespace {

Quick3DSceneChoices typicalScene() {
    Quick3DSceneChoices c;
    c.modelType[0] = 1;
    c.modelType[1] = 3;
    c.modelPresent[0] = true;
    c.modelPresent[1] = true;
    c.blend = 1;
    c.materials[0].kind = 2;
    c.materials[1].depth = true;
    return c;
}

void Quick3DProgramText(benchmark::State& state) {
    const Quick3DSceneChoices choices = typicalScene();
    for (auto _ : state) benchmark::DoNotOptimize(Quick3DSceneShader::FragmentText(choices));
}

void Quick3DProgramBuild(benchmark::State& state) {
    if (!EffectBenchGPU().ready) {
        state.SkipWithError("no OpenGL ES context from EGL");
        return;
    }
    const Quick3DSceneChoices choices = typicalScene();
    int build = 0;
    for (auto _ : state) {
        std::string text = Quick3DSceneShader::FragmentText(choices);
        text += "// build " + std::to_string(build++) + "\n";
        GLShader program(Quick3DShaderLib::SceneVertexShader(), text, true);
        program.addAttributeBinding("position", 0);
        program.addAttributeBinding("input_uv", 1);
        program.buildShader();
        if (!program.linked()) {
            state.SkipWithError("the scene program does not build");
            break;
        }
    }
}

}  // namespace

BENCHMARK(Quick3DProgramText)->Unit(benchmark::kMicrosecond);
BENCHMARK(Quick3DProgramBuild)->Unit(benchmark::kMillisecond);
