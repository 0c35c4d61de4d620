// The per-character animator pass of a text layer: 200 characters under a position, opacity and
// fill-colour animator on a ramp-up selector whose start is keyframed, prepared and applied once
// per frame at a new time (every frame changes), and the same text at a fixed time (nothing
// changes after the first frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Text/Animators/AnimateColor.h"
#include "Render/Text/Animators/AnimateOpacity.h"
#include "Render/Text/Animators/AnimatePosition.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Text/Animators/TextAnimatorPass.h"

using namespace Tolvane::Core;

namespace {

constexpr int kCharacters = 200;

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

TextAnimatorPass::Groups makeGroups() {
    auto animator = std::make_shared<TextAnimator>();
    auto position = std::make_shared<AnimatePosition>();
    position->stream()->setDefaultValue(PropertyValue(Vec3T<float>(0, -20, 0), true));
    auto opacity = std::make_shared<AnimateOpacity>();
    opacity->stream()->setDefaultValue(number(0.0));
    auto fill = std::make_shared<AnimateFillColor>();
    fill->colorStream()->setEnable(true);
    fill->colorStream()->setDefaultValue(PropertyValue(ColorT<float>(1, 0, 0, 1)));
    fill->hueStream()->setEnable(true);
    fill->hueStream()->setDefaultValue(number(45.0));
    animator->addAnimation(position);
    animator->addAnimation(opacity);
    animator->addAnimation(fill);
    auto selector = std::make_shared<SelectorRange>();
    selector->setShape(SelectorRange::kSmooth);
    selector->setBasis(SelectorRange::kWords);
    auto start = selector->streamGroup()->getKeyframeStreamByMatchName("ADBE Text Percent Start");
    start->addKeyframe(0, number(0.0), kInterpolatorLinear);
    start->addKeyframe(10000, number(100.0), kInterpolatorLinear);
    animator->selectorMixer()->addSelector(selector);
    auto group = std::make_shared<TextAnimatorGroup>();
    group->addTextAnimator(animator);
    return {group};
}

std::vector<TextBuilder::LayoutData3> makeLayout() {
    std::vector<TextBuilder::LayoutData3> layout(kCharacters);
    for (int k = 0; k < kCharacters; ++k) {
        Character& c = layout[static_cast<size_t>(k)].character;
        c.spaceGlyphIndex = 3;
        c.glyphIndex = k % 6 == 5 ? 3 : 10;  // words of five letters
        c.textIndex = static_cast<uint32_t>(k);
        c.wordEnd = static_cast<uint32_t>(k - k % 6 + 4);
        c.setLineIndex(static_cast<uint32_t>(k / 40), static_cast<uint32_t>(k % 40));
    }
    return layout;
}

void run(benchmark::State& state, bool animated) {
    const TextAnimatorPass::Groups groups = makeGroups();
    const auto layout = makeLayout();
    TextBuilder builder;
    TextAnimatorPass pass;
    std::vector<AnimationData> data;
    int frame = 0;
    for (auto _ : state) {
        const double seconds = animated ? (frame++ % 300) / 30.0 : 1.0;
        uint32_t types = 0;
        const bool moved = pass.prepare(groups, TimeUnit(seconds, 30.0), types);
        // A static text skips the pass once nothing moves, as the text source does.
        if (moved || data.empty())
            benchmark::DoNotOptimize(pass.apply(groups, layout, builder, data));
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AnimatorPassEveryFrame(benchmark::State& state) { run(state, true); }
void BM_AnimatorPassStaticText(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_AnimatorPassEveryFrame);
BENCHMARK(BM_AnimatorPassStaticText);
