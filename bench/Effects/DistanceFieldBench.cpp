// bench_effects rows of the effects drawn from distance fields: one per match name.
#include "EffectBench.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

// Default parameters (Quality 4: the flood at a quarter size per axis, End Distance 100 plus
// width and glow: n = 6, seven flood passes at steps 64 to 1) with three red strokes.
TL_EFFECT_BENCH(Neon, "ZE_Neon", [](RenderEffect& e) {
    for (const char* key : {"ZE_Neon-0014", "ZE_Neon-0015", "ZE_Neon-0016"}) {
        SetBenchParameter(e, key, PropertyValue(ColorT<float>(1.0f, 0.2f, 0.2f, 1.0f)));
    }
});
// Acrylic with the default Blur Strength 1: a fifth-size copy blurred by 20 pixels.
TL_EFFECT_BENCH(Glass, "ZE_Glass", nullptr);
// Defaults: the height map at full size (Quality 0 reads as 1) reaching 100 pixels (n = 7, eight
// flood passes), two lights, the solid colour.
TL_EFFECT_BENCH(Bevel, "ZE_3D_Bevel", nullptr);
// Defaults: one copy of the tube, the signed field at a quarter size per axis reaching 2049
// pixels (n = 10, eleven flood passes) and smoothed by 2 pixels, up to 255 march steps a pixel.
TL_EFFECT_BENCH(Neon3D, "ZE_3D_Neon", nullptr);

// Quality 2 (the flood at half size per axis), a linear gradient fill, two strokes of 6 and 12
// pixels and a drop shadow of 20 (maxSize 20: n = 4, five flood passes at steps 16 to 1).
TL_EFFECT_BENCH(LayerStyler, "ZE_Layer_Styler", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Layer_Styler-0001", 2.0);
    SetBenchParameter(e, "ZE_Layer_Styler-0003", 4.0);
    SetBenchParameter(e, "ZE_Layer_Styler-0008", PropertyValue(Vec2T<float>(1280, 720), true));
    SetBenchParameter(e, "ZE_Layer_Styler-0013", 1.0);
    SetBenchParameter(e, "ZE_Layer_Styler-0015", PropertyValue(ColorT<float>(1, 0.2f, 0.2f, 1)));
    SetBenchParameter(e, "ZE_Layer_Styler-0022", 100.0);
    SetBenchParameter(e, "ZE_Layer_Styler-0036", 6.0);
    SetBenchParameter(e, "ZE_Layer_Styler-0043", 12.0);
    SetBenchParameter(e, "ZE_Layer_Styler-0057", 20.0);
});
