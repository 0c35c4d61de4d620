// Rows of the stylize effects and generators, each with parameters that give it work to do.
#include "EffectBench.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

// The lambda runs before the untimed draw, so setting parameters costs the row nothing.
TL_EFFECT_BENCH(Fill, "ZE_Fill", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Fill-0001", 1.0);
    // Colour components are floats with 1.0 as full, so this is an opaque orange.
    SetBenchParameter(e, "ZE_Fill-0002", PropertyValue(ColorT<float>(1.0f, 0.5f, 0.0f, 1.0f)));
    SetBenchParameter(e, "ZE_Fill-0010", 1.0);
});
TL_EFFECT_BENCH(GameScreen, "ZE_Game_Screen", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Game_Screen-0002", 1.0);
    SetBenchParameter(e, "ZE_Game_Screen-0003", 8.0);
});
// With a null configure, RunEffectBench sets no parameters and the row times the effect as the
// registry creates it.
TL_EFFECT_BENCH(HalfTone, "ZE_Half_Tone", nullptr);
TL_EFFECT_BENCH(Lego, "ZE_Lego", nullptr);
TL_EFFECT_BENCH(MoneyFilter, "ZE_Money_Filter", nullptr);
TL_EFFECT_BENCH(PixelScreen, "ZE_Pixel_Screen", nullptr);
TL_EFFECT_BENCH(ShapeEcho, "ZE_Shape_Echo", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Shape_Echo-0001", 1.0);
    // The centre of the 1280 x 720 picture, written as literals: it does not follow
    // kEffectBenchWidth and kEffectBenchHeight if they change.
    SetBenchParameter(e, "ZE_Shape_Echo-0004", PropertyValue(Vec2T<float>(640.0f, 360.0f), true));
});
TL_EFFECT_BENCH(SuperGlitch, "ZE_Super_Glitch", nullptr);
// Parameters not listed here keep the effect's own defaults, so a change to those defaults can
// shift this row's time.
TL_EFFECT_BENCH(SuperPattern, "ZE_Super_Pattern", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Super_Pattern-0001", 16.0);
    SetBenchParameter(e, "ZE_Super_Pattern-0002", 9.0);
    SetBenchParameter(e, "ZE_Super_Pattern-0003", 3.0);
    SetBenchParameter(e, "ZE_Super_Pattern-0004",
                      PropertyValue(ColorT<float>(1.0f, 0.2f, 0.4f, 1.0f)));
    SetBenchParameter(e, "ZE_Super_Pattern-0006", 3.0);
    SetBenchParameter(e, "ZE_Super_Pattern-0010", 1.0);
    SetBenchParameter(e, "ZE_Super_Pattern-0011", 30.0);
    SetBenchParameter(e, "ZE_Super_Pattern-0012", 50.0);
    SetBenchParameter(e, "ZE_Super_Pattern-0013", 100.0);
    SetBenchParameter(e, "ZE_Super_Pattern-0023", 45.0);
    SetBenchParameter(e, "ZE_Super_Pattern-0028", 50.0);
});
// Each call looks up its stream by key, so the keys need not be in numerical order.
TL_EFFECT_BENCH(SuperMosaic, "ZE_Super_Mosaic", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Super_Mosaic-0005", 3.0);
    SetBenchParameter(e, "ZE_Super_Mosaic-0004", 50.0);
    SetBenchParameter(e, "ZE_Super_Mosaic-0010", 40.0);
});
