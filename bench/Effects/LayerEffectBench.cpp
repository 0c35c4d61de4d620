/*
 * Times an effect as part of a real layer's chain, in a composition built afresh for each run. Two
 * image layers are added, the effect goes on the second, and configure receives the id of the
 * first so that the effect can refer to it. The fixture supplies the context and the input
 * picture, but framebuffers and global settings come from the composition's own root.
 */
#include "LayerEffectBench.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Foundation/Unique.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffectManager.h"

using namespace Tolvane::Core;

namespace TolvaneBench {

namespace {

constexpr double kBenchFps = 30.0;
constexpr unsigned long kBenchFrames = 60;

// A picture the composition's source owns (and deletes with it): red along x, green along y,
// blue in squares of 40 pixels.
std::shared_ptr<GLTexture> ownedPicture() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kEffectBenchWidth) * kEffectBenchHeight * 4);
    for (int y = 0; y < kEffectBenchHeight; ++y) {
        for (int x = 0; x < kEffectBenchWidth; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kEffectBenchWidth + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / kEffectBenchWidth);
            p[1] = static_cast<uint8_t>(y * 255 / kEffectBenchHeight);
            p[2] = static_cast<uint8_t>(((x / 40) + (y / 40)) % 2 == 0 ? 220 : 40);
            // Opaque everywhere, unlike the fixture's picture with its transparent border.
            p[3] = 255;
        }
    }
    // Each call makes a new texture, since a source deletes the one it owns; sharing the fixture's
    // input would take it away from later rows.
    return std::make_shared<GLTexture>(
        CreateTexture(kEffectBenchWidth, kEffectBenchHeight, true, pixels.data()));
}

}  // namespace

void RunLayerEffectBench(benchmark::State& state, const std::string& matchName,
                         const LayerEffectBenchConfigure& configure) {
    EffectBenchFixture& gpu = EffectBenchGPU();
    if (!gpu.ready) {
        state.SkipWithError("no OpenGL ES context from EGL");
        return;
    }
    // Declared before root, which holds its address, and therefore destroyed after it.
    Config config(kEffectBenchWidth, kEffectBenchHeight, kBenchFps, kBenchFrames, "main",
                  TemplateTypeBlank);
    config.setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f));
    RenderManager root(&config, false, 0u, -1);
    auto addLayer = [&]() {
        const std::string id =
            root.createTextureSource(ownedPicture(), ColorFormatRGBA, kEffectBenchWidth,
                                     kEffectBenchHeight, Unique::GenerateID());
        return root.addAVLayer(root.source(id));
    };
    RenderAVLayer* other = addLayer();
    RenderAVLayer* layer = addLayer();
    RenderEffect* effect = RenderEffectManager::createEffect(matchName, layer);
    // Tested before addEffect, so a null effect never reaches the layer.
    if (effect == nullptr || other == nullptr || layer == nullptr) {
        state.SkipWithError("the registry does not know this name");
        return;
    }
    layer->addEffect(effect);
    other->setEnabled(false);
    if (configure) configure(*effect, other->layerID());
    const TimeUnit time(0.0, kBenchFps);
    auto destination = std::make_shared<GLRenderDestination>(kEffectBenchWidth, kEffectBenchHeight);
    root.frameBufferManager()->pushDestination(destination);
    // One whole frame: the settings updates bracket preparation and drawing, and glFinish keeps
    // the GPU work inside the measured time. RunEffectBench instead puts a single pair of updates
    // round all its draws.
    auto frame = [&]() {
        root.glGlobalSettings()->updateBeforeDraw(time);
        layer->prepareForFrame(time);
        // The qualified name bypasses virtual dispatch, so the base class's drawSelf runs on the
        // fixture's input whatever RenderAVLayer overrides.
        const bool drawn = layer->RenderLayer::drawSelf(gpu.input, time);
        Driver::GL()->glFinish();
        root.glGlobalSettings()->updateAfterDraw(time);
        return drawn;
    };
    // A first frame outside the timing builds the programs.
    if (!frame()) {
        // No return here: the failed case must also reach popDestination and the unbind below.
        state.SkipWithError("the effect draws nothing");
    } else {
        for (auto _ : state) frame();
        state.SetItemsProcessed(state.iterations());
    }
    root.frameBufferManager()->popDestination();
    // The composition bound framebuffers of its own: the fixture's target binds again at the
    // next row's first draw.
    gpu.destination->unbind();
}

}  // namespace TolvaneBench
