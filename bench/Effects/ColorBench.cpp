// bench_effects rows of the colour and keying effects: each at settings that make it do its full
// work on the 1280 x 720 picture.
#include <memory>
#include <vector>

#include "EffectBench.h"
#include "Render/Effects/Color/LevelAdjustment.h"
#include "Render/Effects/Color/LookUpImageEffect.h"
#include "Render/Effects/Color/MultiColorAdjustEffect.h"
#include "Render/Effects/Keying/EdgeChokerEffect.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/ColorCurveProperty.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

// Times colour and keying effects on the bench's picture, one row per effect. The plain rows pair
// an effect's match name with a function that sets its parameters, or with nullptr where nothing
// is set. The look-up image row is built by hand because its effect reads a second layer: it makes
// a composition, draws once untimed, then times repeated draws and undoes its own setup.
TL_EFFECT_BENCH(Gamma, "ZE_Gamma",
                [](RenderEffect& e) { SetBenchParameter(e, "ZE_Gamma-0001", 2.2); });
TL_EFFECT_BENCH(Contrast, "ZE_Contrast", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Contrast-0001", 1.5);
    SetBenchParameter(e, "ZE_Contrast-0002", 0.0);
});
TL_EFFECT_BENCH(Threshold, "ADBE Threshold2", nullptr);
TL_EFFECT_BENCH(Tint, "ADBE Tint",
                [](RenderEffect& e) { SetBenchParameter(e, "ADBE Tint-0003", 60.0); });
TL_EFFECT_BENCH(Tritone, "ADBE Tritone", nullptr);
TL_EFFECT_BENCH(ShiftChannels, "ADBE Shift Channels", [](RenderEffect& e) {
    SetBenchParameter(e, "ADBE Shift Channels-0002", 6.0);
    SetBenchParameter(e, "ADBE Shift Channels-0003", 7.0);
    SetBenchParameter(e, "ADBE Shift Channels-0004", 8.0);
});
TL_EFFECT_BENCH(ChannelAdjustment, "ZE_Color_Channel_Adjustment", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Color_Channel_Adjustment-0001",
                      PropertyValue(Vec3T<float>(0.25f, -0.5f, 0.1f), false));
    SetBenchParameter(e, "ZE_Color_Channel_Adjustment-0002", 1.2);
});
TL_EFFECT_BENCH(HueAndSaturation, "ZE_Hue_And_Saturation",
                [](RenderEffect& e) { SetBenchParameter(e, "ZE_Hue_And_Saturation-0001", 45.0); });
// The cast is unchecked, so this match name must keep creating a LevelAdjustment; another class
// behind it would be undefined behaviour.
TL_EFFECT_BENCH(LevelAdjustment, "ZE_Level_Adjustment",
                [](RenderEffect& e) { static_cast<LevelAdjustment&>(e).set(0.1f, 1.3f, 0.9f); });
TL_EFFECT_BENCH(Levels, "ZE_Levels", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Levels-0003", 20.0);
    SetBenchParameter(e, "ZE_Levels-0005", 1.4);
});
TL_EFFECT_BENCH(Colorize, "ZE_Hue_Saturation_New", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Hue_Saturation_New-0004", 30.0);
    SetBenchParameter(e, "ZE_Hue_Saturation_New-0010", -50.0);
});
namespace {

// The second coordinate falls from 1 to 0 as the first rises, so a straight line would pass
// through (0.5, 0.5); the middle point at 0.25 bends the curve away from it. Only the first spline
// is replaced.
void liftMidTones(RenderEffect& e) {
    ColorCurveProperty::ArbData curve;
    curve.splines[0].points = {{0.0, 1.0}, {0.5, 0.25}, {1.0, 0.0}};
    SetBenchParameter(e, "ZE_Color_Curve-0003", ColorCurveProperty(curve));
}

// Every section on: five passes chained through four pooled pictures.
void everySection(RenderEffect& e) {
    for (const char* on : {"ZE_Color_Studio-0002", "ZE_Color_Studio-0012", "ZE_Color_Studio-0020",
                           "ZE_Color_Studio-0061", "ZE_Color_Studio-0105"}) {
        SetBenchParameter(e, on, 1.0);
    }
    SetBenchParameter(e, "ZE_Color_Studio-0006", 20.0);
    SetBenchParameter(e, "ZE_Color_Studio-0008", 100.0);
}

}  // namespace

TL_EFFECT_BENCH(ColorCurve, "ZE_Color_Curve", liftMidTones);
TL_EFFECT_BENCH(ColorWheel, "ZE_Color_Wheel", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Color_Wheel-0002", 10.0);
    SetBenchParameter(e, "ZE_Color_Wheel-0003", 20.0);
});
TL_EFFECT_BENCH(ColorStudio, "ZE_Color_Studio", everySection);
TL_EFFECT_BENCH(MultiColorAdjust, "ZE_Multi_Color_Adjust", [](RenderEffect& e) {
    auto& adjust = static_cast<MultiColorAdjustEffect&>(e);
    adjust.setValueForSetting(MultiColorAdjustEffect::Saturation, 0.3f);
    adjust.setValueForSetting(MultiColorAdjustEffect::Sharpness, 0.4f);
    adjust.setValueForSetting(MultiColorAdjustEffect::Temperature, -0.3f);
});
TL_EFFECT_BENCH(ChromaKey, "ZE_Chroma_Key", nullptr);
TL_EFFECT_BENCH(RemoveColorMatte, "ADBE Remove Color Matting", nullptr);
TL_EFFECT_BENCH(EdgeChoker, "ZE_EdgeChokerEffect",
                [](RenderEffect& e) { static_cast<EdgeChokerEffect&>(e).setEdgeWidth(3.0f); });

namespace {

// The look-up image reads its table from another layer: a composition of the bench's size with
// a 512 x 512 table layer under the layer the effect sits on.
void BM_LookUpImage(benchmark::State& state) {
    EffectBenchFixture& gpu = EffectBenchGPU();
    if (!gpu.ready) {
        state.SkipWithError("no OpenGL ES context from EGL");
        return;
    }
    Config config(kEffectBenchWidth, kEffectBenchHeight, 30.0, 30, "bench", TemplateTypeBlank);
    RenderManager manager(&config, false, 0u, -1);
    constexpr int kSide = 512;
    std::vector<uint8_t> table(static_cast<size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &table[(static_cast<size_t>(y) * kSide + x) * 4];
            // The table is 8 x 8 tiles of 64 x 64: red follows x inside a tile, green follows y,
            // blue the tile's index. Multiplying before dividing makes 63 reach exactly 255. Pixel
            // (130, 70) lies in tile 1 * 8 + 2 = 10 at (2, 6), giving red 8, green 24, blue 40.
            p[0] = static_cast<uint8_t>((x % 64) * 255 / 63);
            p[1] = static_cast<uint8_t>((y % 64) * 255 / 63);
            p[2] = static_cast<uint8_t>(((y / 64) * 8 + x / 64) * 255 / 63);
            p[3] = 255;
        }
    }
    auto picture = std::make_shared<GLTexture>(CreateTexture(kSide, kSide, true, table.data()));
    auto* lut = new RenderAVLayer(&manager);
    lut->setLayerId("lut");
    lut->setAVSource(new AVSource("lut", &manager, picture, ColorFormatRGBA, kSide, kSide));
    manager.addLayer(lut, false, GroupContent);
    auto* layer = new RenderAVLayer(&manager);
    manager.addLayer(layer, false, GroupContent);
    // Declared after the manager, so it is destroyed before the manager and the layer it refers
    // to.
    LookUpImageEffect effect(layer);
    // The text must equal the id given to the table's layer above, since that is how the effect is
    // told which layer to read.
    SetBenchParameter(effect, "ZE_Look_Up_Image-0002", PropertyValue(std::string("lut")));
    const TimeUnit time;
    // Paired with updateAfterDraw below, as pushDestination is with popDestination; they are
    // undone in reverse order.
    manager.glGlobalSettings()->updateBeforeDraw(time);
    // The bench's own destination, so that its binding stays what the other rows expect.
    manager.frameBufferManager()->pushDestination(gpu.destination);
    // This untimed draw keeps first-use costs out of the measurement and shows that the effect
    // draws at all. A failure does not return, so the cleanup below still runs.
    if (!effect.draw(gpu.input, time)) {
        state.SkipWithError("the effect draws nothing");
    } else {
        // Waits for the first draw, so that its GPU work is not charged to the first timed
        // iteration.
        Driver::GL()->glFinish();
        for (auto _ : state) {
            effect.draw(gpu.input, time);
            // GL calls may return before the GPU has done the work; without this wait the row
            // would mostly time the issuing of commands.
            Driver::GL()->glFinish();
        }
        state.SetItemsProcessed(state.iterations());
    }
    effect.unprepare();
    manager.frameBufferManager()->popDestination();
    manager.glGlobalSettings()->updateAfterDraw(time);
    // The texture is deleted by hand, after the last draw that reads it.
    DeleteTexture(*picture);
}

}  // namespace

BENCHMARK(BM_LookUpImage)->Unit(benchmark::kMillisecond)->Name("effect/ZE_Look_Up_Image");
