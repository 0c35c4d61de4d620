// The live preview's cost per frame on the example template ze2-basic (320 x 180, 60 frames), as
// frames per second (items_per_second): the player's frame (BM_PlayerFrame: a seek hands the
// display thread one tick, which draws the tree, reads the picture back and presents it to the
// view) next to the drawing and read-back alone on one thread (BM_RenderOnly, as the exporter
// draws). The player's frame should cost no more than the drawing plus the present.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/RenderContext.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "RenderPlatforms/Linux/Services/Video/OffscreenFrameTarget.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplatePlayer.h"

using namespace Tolvane::Core;

namespace {

const std::string kExample = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic";

void BM_PlayerFrame(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto tlTemplate = TLTemplate::create(kExample, TLTemplate::kTypePlayer);
    auto player = TLTemplatePlayer::create(tlTemplate, "");
    if (!player || !player->commit()) return state.SkipWithError("cannot build the template");
    const int frames = tlTemplate->realDuration();
    const float fps = tlTemplate->frameRate();
    player->draw(false);  // shaders and sources are made before the timing
    int frame = 0;
    for (auto _ : state) {
        player->seek(static_cast<float>(frame) / fps);
        player->waitUntilDisplayIdle();
        frame = (frame + 1) % frames;
    }
    state.SetItemsProcessed(state.iterations());
    player->stop();
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderOnly(benchmark::State& state) {
    auto tlTemplate = TLTemplate::create(kExample, TLTemplate::kTypeRender);
    const int width = tlTemplate->getOutputWidth() & ~1,
              height = tlTemplate->getOutputHeight() & ~1;
    void* context = GLContextGet(width, height, nullptr);
    if (context == nullptr || !GLContextMakeCurrent(context))
        return state.SkipWithError("no GL context");
    {
        OffscreenFrameTarget target;
        if (!target.create(width, height)) return state.SkipWithError("no frame target");
        RenderContext tree(tlTemplate->getConfigObject(), context,
                           OffscreenFrameTarget::kContextFlip,
                           OffscreenFrameTarget::kContextTexture, target.contextFramebuffer());
        if (!tree.valid()) return state.SkipWithError("cannot build the template");
        tlTemplate->setRenderContext(&tree);
        PixelBuffer picture;
        tree.draw();  // shaders and sources are made before the timing
        const int frames = tlTemplate->realDuration();
        int frame = 0;
        for (auto _ : state) {
            tree.setCurrentCompTime(TimeUnit(frame, tree.frameRate()));
            tree.draw();
            if (!target.readPixels(picture)) return state.SkipWithError("cannot read back");
            frame = (frame + 1) % frames;
        }
        tlTemplate->clearRenderContext();
        state.SetItemsProcessed(state.iterations());
    }
    GLContextDoneUse(context);
}
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
