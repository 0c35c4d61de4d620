// Frames per second of a 1280 x 720 composition holding one text layer of 200 characters (five
// lines of 40) at 28 pixels. Argument 0 animates every character every frame: a position and a
// rotation animator whose ramp selector's offset is keyed across the text, so every character's
// record changes, its shapes get new transforms and the layer is redrawn. Argument 1 is static
// text: after the first frame nothing is laid out, rebuilt or redrawn and the text source hands
// its texture back. Each frame ends with glFinish.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/OpenGLSuite.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Text/Animators/AnimatePosition.h"
#include "Render/Text/Animators/AnimateRotation.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "Render/Text/Animators/TextAnimator.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Text/FontRegistry.h"
#include "Render/Text/TextDocument.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderTextLayer.h"

using namespace Tolvane::Core;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kFps = 30.0;

std::string content() {
    std::string text;
    for (int line = 0; line < 5; ++line) {
        if (line > 0) text += '\n';
        for (int i = 0; i < 40; ++i) text += static_cast<char>('A' + (line * 40 + i) % 26);
    }
    return text;
}

// Owns the context, config and manager for one benchmark run. If no context can be obtained or
// made current, the constructor returns early and manager stays null, which is what callers must
// test before using manager or layer.
struct Scene {
    explicit Scene(bool animated) {
        for (const std::string& path : FontRegistry::SystemFontFiles())
            FontRegistry::LoadFontFile(path, FontRegistry::kSystemFontPriority);
        context = GLContextGet(kWidth, kHeight, nullptr);
        if (context == nullptr || !GLContextMakeCurrent(context)) return;
        config = std::make_unique<Config>(kWidth, kHeight, kFps, 300, "bench", TemplateTypeBlank);
        config->setBackgroundColor({0, 0, 0, 1});
        // The manager is given a raw pointer to the config, which the scene keeps alive until the
        // manager is gone.
        manager = std::make_unique<RenderManager>(config.get(), context, false, 0, -1);
        TextDocument document;
        document.content = content();
        document.fontSize = 28;
        document.fillColor = 0xFFFFFFFFu;
        document.strokeWidth = 2;
        document.strokeColor = 0xFF202080u;
        document.standardLineSpace = true;
        layer = manager->addText(document);
        layer->setAnchor(Vec3T<float>(0, 0, 0));
        layer->setPosition(Vec3T<float>(40, 200, 0));
        // Static text gets the same document and position but no animator, so the two arguments
        // differ in nothing else.
        if (animated) {
            auto animator = std::make_shared<TextAnimator>();
            auto position = std::make_shared<AnimatePosition>();
            // The position and rotation values have no keyframes; the movement comes from the
            // selector's offset alone.
            position->stream()->setDefaultValue(PropertyValue(Vec3T<float>(0, -30, 0), true));
            animator->addAnimation(position);
            auto rotation = std::make_shared<AnimateRotation>();
            rotation->stream()->setDefaultValue(PropertyValue(45.0, PropertyValue::kNumber));
            animator->addAnimation(rotation);
            auto selector = std::make_shared<SelectorRange>();
            selector->setShape(SelectorRange::kTriangle);
            auto offset =
                selector->streamGroup()->getKeyframeStreamByMatchName("ADBE Text Percent Offset");
            // The offset runs linearly from -100 to 100 between keys 0 and 10000, so it passes 0
            // at 5000.
            offset->addKeyframe(0, PropertyValue(-100.0, PropertyValue::kNumber),
                                kInterpolatorLinear);
            offset->addKeyframe(10000, PropertyValue(100.0, PropertyValue::kNumber),
                                kInterpolatorLinear);
            animator->selectorMixer()->addSelector(selector);
            layer->provider()->defaultAnimatorGroup()->addTextAnimator(animator);
        }
        // Committed last, once the layer's properties and any animator are in place.
        manager->commit();
    }
    // Tears down in reverse order of creation: the manager before the config it points to, and the
    // context last, so it is still held while the manager is destroyed. A context that was
    // obtained but could not be made current is handed back here too.
    ~Scene() {
        manager.reset();
        config.reset();
        if (context != nullptr) GLContextDoneUse(context);
    }

    void* context = nullptr;
    std::unique_ptr<Config> config;
    std::unique_ptr<RenderManager> manager;
    // Comes from the manager and is not deleted here; it stays null when the constructor returns
    // early.
    RenderTextLayer* layer = nullptr;
};

void BM_TextLayerFrames(benchmark::State& state) {
    // Argument 0 builds the animated scene, and any other value the static one.
    Scene scene(state.range(0) == 0);
    if (!scene.manager) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    int64_t frame = 0;
    // Frame 0 is drawn before timing starts, so first-frame work such as the initial layout does
    // not weigh on the rate.
    scene.manager->draw(nullptr, TimeUnit(frame++, kFps));
    for (auto _ : state) {
        // Timed frames start at 1 and wrap after 299 to 0, keeping the time inside the 300 frames
        // given to Config however many iterations run. At the wrap the animation jumps back to its
        // start.
        scene.manager->draw(nullptr, TimeUnit(frame++ % 300, kFps));
        Driver::GL()->glFinish();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Read while the scene is still alive, since the layer is reached through it.
    state.counters["characters"] = static_cast<double>(scene.layer->provider()->characterCount);
}
// Rates are based on wall-clock time, because CPU time would miss periods when the thread sleeps
// in glFinish waiting for the GPU.
BENCHMARK(BM_TextLayerFrames)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
