// bench_effects rows of the light and frame effects: one per match name.
#include "EffectBench.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

TL_EFFECT_BENCH(Glow, "ZE_Glow", nullptr);
TL_EFFECT_BENCH(GodRay, "ZE_God_Ray", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_God_Ray-0003", PropertyValue(Vec2T<float>(640.0f, 360.0f), true));
});
TL_EFFECT_BENCH(Vignette, "ZE_Vignette", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Vignette-0001", PropertyValue(Vec2T<float>(640.0f, 360.0f), true));
});
TL_EFFECT_BENCH(ChannelShift, "ZE_Channel_Shift",
                [](RenderEffect& e) { SetBenchParameter(e, "ZE_Channel_Shift-0003", 10.0); });
// No layer of that id: the frame effect draws the content inside its margins.
TL_EFFECT_BENCH(DynamicFrame, "ZE_Dynamic_Frame", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Dynamic_Frame-0002", PropertyValue(std::string("frame")));
    for (const char* key : {"ZE_Dynamic_Frame-0006", "ZE_Dynamic_Frame-0007",
                            "ZE_Dynamic_Frame-0008", "ZE_Dynamic_Frame-0009"}) {
        SetBenchParameter(e, key, 20.0);
    }
    SetBenchParameter(e, "ZE_Dynamic_Frame-0018", 1.0);
});
