// Loaders of the ZE1 records of the blur and light effects: the Gaussian, bilateral and
// directional blurs and the vignette take their streams from "data" (a flat array of defaults,
// a per-frame data file or one value); the channel shift reads a data file of named members.
#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/Blur/BilateralBlurEffect.h"
#include "Render/Effects/Blur/DirectionalBlurEffect.h"
#include "Render/Effects/Light/ChannelShift.h"
#include "Render/Effects/Light/VignetteEffect.h"
#include "Render/Import/ZE1/ZE1_EffectLoaders.h"

namespace Tolvane::Core {

namespace {

// The streams in list order from the record's "data"; nothing for another class.
template <typename Effect>
void loadFromDataKey(RenderEffect* effect, const Config* config, const JsonValue& record,
                     std::initializer_list<const char*> matchNames) {
    if (dynamic_cast<Effect*>(effect) == nullptr) return;
    ZE1StreamList streams;
    if (!ZE1EffectStreams(effect, matchNames, streams)) return;
    ZE1LoadDataFileFromDataKey(effect, streams, config, record);
}

void LoadBilateralBlurEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    loadFromDataKey<BilateralBlurEffect>(effect, config, record, {"ZE_Bilateral_Blur-0001"});
}

void LoadDirectionalBlurEffect(RenderEffect* effect, const Config* config,
                               const JsonValue& record) {
    loadFromDataKey<DirectionalBlurEffect>(effect, config, record,
                                           {"ADBE Motion Blur-0001", "ADBE Motion Blur-0002"});
}

void LoadVignetteEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    loadFromDataKey<VignetteEffect>(effect, config, record,
                                    {"ZE_Vignette-0001", "ZE_Vignette-0002", "ZE_Vignette-0003",
                                     "ZE_Vignette-0004", "ZE_Vignette-0050"});
}

// "data" an array: the nine streams in order. A data file: "order" (an integer) is the Channel
// Order's default; "angle", "distance", "scale" (red, green, blue) and "lightness" (red, green,
// blue) are index objects.
void LoadChannelShift(RenderEffect* effect, const Config* config, const JsonValue& record) {
    if (dynamic_cast<ChannelShift*>(effect) == nullptr) return;
    ZE1StreamList all;
    if (!ZE1EffectStreams(
            effect,
            {"ZE_Channel_Shift-0001", "ZE_Channel_Shift-0002", "ZE_Channel_Shift-0003",
             "ZE_Channel_Shift-0005", "ZE_Channel_Shift-0006", "ZE_Channel_Shift-0007",
             "ZE_Channel_Shift-0010", "ZE_Channel_Shift-0011", "ZE_Channel_Shift-0012"},
            all)) {
        return;
    }
    const std::vector<ZE1NamedDataKey> keys = {
        {"order", {all[0]}, ZE1NamedDataKey::kIntegerDefault},
        {"angle", {all[1]}},
        {"distance", {all[2]}},
        {"scale", {all[3], all[4], all[5]}},
        {"lightness", {all[6], all[7], all[8]}},
    };
    ZE1LoadNamedDataFile(effect, config, record, all, keys);
}

// The registry makes the Gaussian blur for each of these names.
ZE1EffectLoaderRegistrar gaussian("ZE_Gaussian_Blur",
                                  &ZE1_EffectConstructor::LoadGaussianBlurEffect);
ZE1EffectLoaderRegistrar gaussian2("ADBE Gaussian Blur 2",
                                   &ZE1_EffectConstructor::LoadGaussianBlurEffect);
ZE1EffectLoaderRegistrar gaussianLegacy("ADBE Gaussian Blur",
                                        &ZE1_EffectConstructor::LoadGaussianBlurEffect);
ZE1EffectLoaderRegistrar fastBlur("ADBE Fast Blur", &ZE1_EffectConstructor::LoadGaussianBlurEffect);
ZE1EffectLoaderRegistrar boxBlur("ADBE Box Blur2", &ZE1_EffectConstructor::LoadGaussianBlurEffect);
ZE1EffectLoaderRegistrar bilateral("ZE_Bilateral_Blur", &LoadBilateralBlurEffect);
ZE1EffectLoaderRegistrar directional("ADBE Motion Blur", &LoadDirectionalBlurEffect);
ZE1EffectLoaderRegistrar vignette("ZE_Vignette", &LoadVignetteEffect);
ZE1EffectLoaderRegistrar channelShift("ZE_Channel_Shift", &LoadChannelShift);

}  // namespace

}  // namespace Tolvane::Core
