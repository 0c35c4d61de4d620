// GPU layer on the machine's OpenGL ES (llvmpipe in CI): full-screen passes per second at
// 1280 x 720 and the cost of reading one 1280 x 720 picture back.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Render/GPU/Driver.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Tree/Layers/RenderLayer.h"

using namespace Tolvane::Core;

namespace {

// Times a full-screen pass over a source texture, in two modes, and the read-back of a render
// destination of the same size. Both benchmarks share one fixture, which the first of them to run
// builds: context, then tree, textures and destination. If no context can be made current, the
// fixture stays not ready and each benchmark skips itself with an error.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A tree root standing in for the render manager.
class BenchTree : public RenderLayer {
public:
    // Has no parent, so it supplies the global settings itself through glGlobalSettings().
    BenchTree() : RenderLayer(nullptr, 0) {
        setSize(kWidth, kHeight);
        settings = std::make_shared<GLGlobalSettings>();
        settings->updateBeforeDraw(TimeUnit());
    }
    bool hasContent() const override { return true; }
    std::shared_ptr<GLGlobalSettings> glGlobalSettings() const override { return settings; }
    std::shared_ptr<GLGlobalSettings> settings;
};

// One context, tree and pair of textures for the whole program.
struct GpuFixture {
    GpuFixture() {
        context = GLContextGet(kWidth, kHeight, nullptr);
        // Everything below issues GL calls and needs a current context. Returning here leaves
        // ready false.
        if (context == nullptr || !GLContextMakeCurrent(context)) return;
        tree = std::make_unique<BenchTree>();
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        // The bytes step by 7 modulo 256, so alpha varies from pixel to pixel too: 21 at byte 3,
        // 49 at byte 7.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
        source = std::make_shared<GLTexture>(CreateTexture(kWidth, kHeight, true, pixels.data()));
        target = tree->generateTexture(kWidth, kHeight);
        destination = std::make_shared<GLRenderDestination>(target);
        tree->settings->mFrameBufferManager->pushDestination(destination);
        ready = true;
    }

    void* context = nullptr;
    std::unique_ptr<BenchTree> tree;
    std::shared_ptr<GLTexture> source;
    std::shared_ptr<GLTexture> target;
    std::shared_ptr<GLRenderDestination> destination;
    bool ready = false;
};

GpuFixture& fixture() {
    // Never deleted, so no GL object is released during static destruction at exit. A failed
    // set-up is not retried.
    static GpuFixture* instance = new GpuFixture();
    return *instance;
}

void BM_FullScreenCopy(benchmark::State& state) {
    GpuFixture& gpu = fixture();
    if (!gpu.ready) {
        state.SkipWithError("no OpenGL ES context from EGL");
        return;
    }
    FullScreenRenderPass pass(gpu.tree.get(), false, 0, -1);
    pass.setJustCopy(state.range(0) == 1);
    // Built before the loop, so shader set-up stays out of the timing.
    pass.buildShader();
    const TimeUnit time;
    for (auto _ : state) {
        pass.draw(gpu.source, time);
        // Count finished passes, not queued ones.
        Driver::GL()->glFinish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 1 ? "copy 1280x720" : "over background 1280x720");
}
// Argument 1 selects the plain copy, 0 the draw over the background. Wall-clock time is used
// because rendering may run outside the calling thread, where its CPU time would miss it.
BENCHMARK(BM_FullScreenCopy)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBack(benchmark::State& state) {
    GpuFixture& gpu = fixture();
    if (!gpu.ready) {
        state.SkipWithError("no OpenGL ES context from EGL");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    // Binds the destination itself, so the read does not depend on the copy benchmark having run
    // first.
    gpu.destination->bind(false);
    OpenGLSuite* gl = Driver::GL();
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Finishes drawing still queued, which the first read would otherwise wait for inside the
    // timed loop.
    gl->glFinish();
    for (auto _ : state) {
        gl->glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
    state.SetLabel("glReadPixels RGBA 1280x720");
}
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
