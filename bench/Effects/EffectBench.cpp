/*
 * Sets up the OpenGL ES state that the effect rows share and times one effect at a time on it. The
 * fixture is built on the first request and then reused, while each run creates its own effect
 * from the registry, configures it, draws once untimed and then enters the timed loop. Parameters
 * are set before that first draw, so it already sees the values being measured.
 */
#include "EffectBench.h"

#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Tree/RenderEffectManager.h"

using namespace Tolvane::Core;

namespace TolvaneBench {

EffectBenchTree::EffectBenchTree() : RenderLayer(nullptr, 0) {
    setSize(kEffectBenchWidth, kEffectBenchHeight);
    settings = std::make_shared<GLGlobalSettings>();
    settings->updateBeforeDraw(TimeUnit());
}

EffectBenchFixture::EffectBenchFixture() {
    context = GLContextGet(kEffectBenchWidth, kEffectBenchHeight, nullptr);
    // Returning here leaves ready false and tree null, so callers test ready before they touch the
    // other members.
    if (context == nullptr || !GLContextMakeCurrent(context)) return;
    tree = std::make_unique<EffectBenchTree>();
    std::vector<uint8_t> pixels(static_cast<size_t>(kEffectBenchWidth) * kEffectBenchHeight * 4);
    for (int y = 0; y < kEffectBenchHeight; ++y) {
        for (int x = 0; x < kEffectBenchWidth; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kEffectBenchWidth + x) * 4];
            const bool border =
                x < 64 || y < 64 || x >= kEffectBenchWidth - 64 || y >= kEffectBenchHeight - 64;
            // The ramp stops just short of full: x = 640 gives 127 and the last column, 1279,
            // gives 254.
            p[0] = static_cast<uint8_t>(x * 255 / kEffectBenchWidth);
            p[1] = static_cast<uint8_t>(y * 255 / kEffectBenchHeight);
            // Neighbouring squares differ: (40, 0) sums to 1 and gets 40, (40, 40) sums to 2 and
            // gets 220.
            p[2] = static_cast<uint8_t>(((x / 40) + (y / 40)) % 2 == 0 ? 220 : 40);
            // Only alpha changes in the 64-pixel border, whose colour bytes stay as set; the
            // opaque middle is 1152 x 592.
            p[3] = border ? 0 : 255;
        }
    }
    input = std::make_shared<GLTexture>(
        CreateTexture(kEffectBenchWidth, kEffectBenchHeight, true, pixels.data()));
    target = tree->generateTexture(kEffectBenchWidth, kEffectBenchHeight);
    destination = std::make_shared<GLRenderDestination>(target);
    tree->settings->mFrameBufferManager->pushDestination(destination);
    ready = true;
}

EffectBenchFixture& EffectBenchGPU() {
    // Kept for the whole run: the context outlives every row.
    static EffectBenchFixture* instance = new EffectBenchFixture();
    return *instance;
}

void RunEffectBench(benchmark::State& state, const std::string& matchName,
                    const EffectBenchConfigure& configure) {
    EffectBenchFixture& gpu = EffectBenchGPU();
    if (!gpu.ready) {
        state.SkipWithError("no OpenGL ES context from EGL");
        return;
    }
    std::unique_ptr<RenderEffect> effect(
        RenderEffectManager::createEffect(matchName, gpu.tree.get()));
    if (!effect) {
        state.SkipWithError("the registry does not know this name");
        return;
    }
    // Rows registered with nullptr arrive as an empty function, and calling that would throw.
    if (configure) configure(*effect);
    const TimeUnit time;
    // A first draw outside the timing builds the programs.
    gpu.tree->settings->updateBeforeDraw(time);
    if (!effect->draw(gpu.input, time)) {
        state.SkipWithError("the effect draws nothing");
        return;
    }
    // Waits for the first draw's GPU work, which would otherwise be charged to the first
    // iteration.
    Driver::GL()->glFinish();
    for (auto _ : state) {
        effect->draw(gpu.input, time);
        // GL calls may return before the GPU has drawn; without this wait the row would time
        // little more than submission.
        Driver::GL()->glFinish();
    }
    effect->unprepare();
    gpu.tree->settings->updateAfterDraw(time);
    state.SetItemsProcessed(state.iterations());
}

void SetBenchParameter(RenderEffect& effect, const std::string& key, double value) {
    SetBenchParameter(effect, key, PropertyValue(value, PropertyValue::kNumber));
}

void SetBenchParameter(RenderEffect& effect, const std::string& key, const PropertyValue& value) {
    std::shared_ptr<KeyframeStream> stream =
        effect.streamGroup()->getKeyframeStreamByMatchName(key);
    // An unknown key changes nothing and is not reported, so the row would then time the default
    // value.
    if (!stream) return;
    stream->clearKeyframes();
    stream->setDefaultValue(value);
}

}  // namespace TolvaneBench
