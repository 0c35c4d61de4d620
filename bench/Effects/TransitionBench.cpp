// Rows of the transitions on the 1280 x 720 input, each halfway through with a soft edge where
// it has one. The image wipe (ordered by the red of the layer below) and the transition kit (into
// the layer below) run as their layer's chain in a composition (LayerEffectBench.h).
#include "EffectBench.h"
#include "LayerEffectBench.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

namespace {

void freshRecord() {
    EffectBenchGPU().tree->layerSizeExtendData().reset(
        Vec2i(kEffectBenchWidth, kEffectBenchHeight));
}

}  // namespace

TL_EFFECT_BENCH(AdobeLinearWipe, "ADBE Linear Wipe", [](RenderEffect& e) {
    freshRecord();
    SetBenchParameter(e, "ADBE Linear Wipe-0001", 50.0);
    SetBenchParameter(e, "ADBE Linear Wipe-0002", 45.0);
    SetBenchParameter(e, "ADBE Linear Wipe-0003", 100.0);
});
TL_EFFECT_BENCH(LinearWipe, "ZE_Linear_Wipe", [](RenderEffect& e) {
    freshRecord();
    SetBenchParameter(e, "ZE_Linear_Wipe-0001", 50.0);
    SetBenchParameter(e, "ZE_Linear_Wipe-0004", 1.0);
});
TL_EFFECT_BENCH(RadialScaleWipe, "CC Radial ScaleWipe", [](RenderEffect& e) {
    freshRecord();
    SetBenchParameter(e, "CC Radial ScaleWipe-0001", 0.5);
    SetBenchParameter(
        e, "CC Radial ScaleWipe-0002",
        PropertyValue(Vec2T<float>(kEffectBenchWidth / 2, kEffectBenchHeight / 2), true));
});
TL_EFFECT_BENCH(VenetianBlinds, "ADBE Venetian Blinds", [](RenderEffect& e) {
    freshRecord();
    SetBenchParameter(e, "ADBE Venetian Blinds-0001", 50.0);
    SetBenchParameter(e, "ADBE Venetian Blinds-0003", 40.0);
    SetBenchParameter(e, "ADBE Venetian Blinds-0004", 10.0);
});
// With its internal blur of 10.
TL_LAYER_EFFECT_BENCH(ImageWipe, "CC Image Wipe", [](RenderEffect& e, const std::string& other) {
    SetBenchParameter(e, "CC Image Wipe-0001", 0.5);
    SetBenchParameter(e, "CC Image Wipe-0004", 10.0);
    SetBenchParameter(e, "CC Image Wipe-0005", PropertyValue(other));
    SetBenchParameter(e, "CC Image Wipe-0006", 1.0);
});
TL_LAYER_EFFECT_BENCH(
    TransitionKit, "ZE_Transition_Kit", [](RenderEffect& e, const std::string& other) {
        SetBenchParameter(e, "ZE_Transition_Kit-0001", PropertyValue(other));
        SetBenchParameter(e, "ZE_Transition_Kit-0003", 50.0);
        SetBenchParameter(
            e, "ZE_Transition_Kit-0005",
            PropertyValue(Vec2T<float>(kEffectBenchWidth / 2, kEffectBenchHeight / 2), true));
    });
