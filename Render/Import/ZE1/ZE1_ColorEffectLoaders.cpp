// Loaders of the colour and keying family's ZE1 records.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Effects/Color/ContrastEffect.h"
#include "Render/Effects/Color/GammaEffect.h"
#include "Render/Effects/Color/HueAndSaturationEffect.h"
#include "Render/Effects/Color/LookUpImageEffect.h"
#include "Render/Effects/Color/TintEffect.h"
#include "Render/Effects/Color/TritoneEffect.h"
#include "Render/Effects/Keying/RemoveColorMatteEffect.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Import/ZE1/ZE1_EffectLoaders.h"

namespace Tolvane::Core {

namespace {

// Records give these percentages as 0..1.
constexpr double kPercent = 100.0;

// Loads the record's "data" into the streams, then turns the 0..1 value the record gave the
// percent stream into percent. A stream the record gave nothing keeps its own default (already
// in percent).
void loadWithPercent(RenderEffect* effect, const ZE1StreamList& streams, size_t percentStream,
                     const Config* config, const JsonValue& record) {
    const std::shared_ptr<KeyframeStream>& percent = streams[percentStream];
    const PropertyValue* before = percent->defaultValue().get();
    ZE1LoadDataFileFromDataKey(effect, streams, config, record);
    if (percent->keyframeSize() > 0 || percent->defaultValue().get() != before) {
        ZE1ScaleStream(percent, kPercent);
    }
}

// The streams of an effect of class Effect, in order; false for a null or foreign effect.
template <class Effect>
bool streamsOf(RenderEffect* effect, std::initializer_list<const char*> names, ZE1StreamList& out) {
    return dynamic_cast<Effect*>(effect) != nullptr && ZE1EffectStreams(effect, names, out);
}

void LoadContrastEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    ZE1StreamList streams;
    if (!streamsOf<ContrastEffect>(effect, {"ZE_Contrast-0001", "ZE_Contrast-0002"}, streams)) {
        return;
    }
    ZE1LoadDataFileFromDataKey(effect, streams, config, record);
}

void LoadGammaEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    ZE1StreamList streams;
    if (!streamsOf<GammaEffect>(effect, {"ZE_Gamma-0001"}, streams)) return;
    ZE1LoadDataFileFromDataKey(effect, streams, config, record);
}

void LoadHueAndSaturationEffect(RenderEffect* effect, const Config* config,
                                const JsonValue& record) {
    ZE1StreamList streams;
    if (!streamsOf<HueAndSaturationEffect>(
            effect, {"ZE_Hue_And_Saturation-0001", "ZE_Hue_And_Saturation-0002"}, streams)) {
        return;
    }
    ZE1LoadDataFileFromDataKey(effect, streams, config, record);
}

// Only the background colour: a record's further values are not used.
void LoadRemoveColorMatteEffect(RenderEffect* effect, const Config* config,
                                const JsonValue& record) {
    ZE1StreamList streams;
    if (!streamsOf<RemoveColorMatteEffect>(effect, {"ADBE Remove Color Matting-0001"}, streams)) {
        return;
    }
    ZE1LoadDataFileFromDataKey(effect, streams, config, record);
}

// Black, white, then the amount, which records give as 0..1.
void LoadTintEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    ZE1StreamList streams;
    if (!streamsOf<TintEffect>(effect, {"ADBE Tint-0001", "ADBE Tint-0002", "ADBE Tint-0003"},
                               streams)) {
        return;
    }
    loadWithPercent(effect, streams, 2, config, record);
}

// Shadows, midtones, highlights, then the blend, which records give as 0..1.
void LoadTritoneEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    ZE1StreamList streams;
    if (!streamsOf<TritoneEffect>(
            effect,
            {"ADBE Tritone-0003", "ADBE Tritone-0002", "ADBE Tritone-0001", "ADBE Tritone-0004"},
            streams)) {
        return;
    }
    loadWithPercent(effect, streams, 3, config, record);
}

// "data" is an object: "layer" an integer (the look-up layer's index) or a string (its id),
// "type" an integer, "intensity" a value or the name of a per-frame data file.
void LoadLookUpImageEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    auto* lookUp = dynamic_cast<LookUpImageEffect*>(effect);
    const JsonValue* data = lookUp != nullptr ? JsonReader::Find(record, "data") : nullptr;
    if (data == nullptr || !data->IsObject() || data->MemberCount() == 0) return;
    ZE1StreamList type;
    ZE1StreamList layer;
    ZE1StreamList intensity;
    if (!ZE1EffectStreams(effect, {"ZE_Look_Up_Image-0001"}, type) ||
        !ZE1EffectStreams(effect, {"ZE_Look_Up_Image-0002"}, layer) ||
        !ZE1EffectStreams(effect, {"ZE_Look_Up_Image-0003"}, intensity)) {
        return;
    }
    for (auto member = data->MemberBegin(); member != data->MemberEnd(); ++member) {
        if (!member->name.IsString()) continue;
        const std::string key(member->name.GetString(), member->name.GetStringLength());
        const JsonValue& value = member->value;
        int64_t number = 0;
        const bool integer = JsonReader::IsInteger(value) && JsonReader::ToInt64(value, number);
        if (key == "layer" && integer) {
            lookUp->setLayerId(JsonReader::ClampToInt32(static_cast<double>(number)));
        } else if (key == "layer" && value.IsString()) {
            layer.front()->setDefaultValue(
                PropertyValue(std::string(value.GetString(), value.GetStringLength())));
        } else if (key == "type" && integer) {
            type.front()->setDefaultValue(
                PropertyValue(static_cast<double>(number), PropertyValue::kNumber));
        } else if (key == "intensity") {
            ZE1LoadDataFile(effect, intensity, config, value);
        }
    }
}

ZE1EffectLoaderRegistrar contrastLoader(ContrastEffect::kMatchName, &LoadContrastEffect);
ZE1EffectLoaderRegistrar gammaLoader(GammaEffect::kMatchName, &LoadGammaEffect);
ZE1EffectLoaderRegistrar hueAndSaturationLoader(HueAndSaturationEffect::kMatchName,
                                                &LoadHueAndSaturationEffect);
ZE1EffectLoaderRegistrar removeColorMatteLoader(RemoveColorMatteEffect::kMatchName,
                                                &LoadRemoveColorMatteEffect);
ZE1EffectLoaderRegistrar tintLoader(TintEffect::kMatchName, &LoadTintEffect);
ZE1EffectLoaderRegistrar tritoneLoader(TritoneEffect::kMatchName, &LoadTritoneEffect);
ZE1EffectLoaderRegistrar lookUpLoader(LookUpImageEffect::kMatchName, &LoadLookUpImageEffect);

}  // namespace

}  // namespace Tolvane::Core
