// Loaders of the ZE1 records of the geometric effects and transitions: the corner pin and the
// motion tile take their streams from "data" (a flat array of defaults, a per-frame data file or
// one value); the reflect and the venetian blinds from an array or a data file of named members;
// the Bezier warp from the "corner" member of a "data" object (24 numbers, or a per-frame data
// file of them).
#include <initializer_list>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Effects/Geometric/BezierWarpEffect.h"
#include "Render/Effects/Geometric/CornerPinEffect.h"
#include "Render/Effects/Geometric/MotionTileEffect.h"
#include "Render/Effects/Geometric/Reflect.h"
#include "Render/Effects/Transition/VenetianBlindsEffect.h"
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

// Upper Left, Upper Right, Lower Left, Lower Right.
void LoadCornerPinEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    loadFromDataKey<CornerPinEffect>(effect, config, record,
                                     {"ADBE Corner Pin-0001", "ADBE Corner Pin-0002",
                                      "ADBE Corner Pin-0003", "ADBE Corner Pin-0004"});
}

void LoadMotionTileEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    loadFromDataKey<MotionTileEffect>(
        effect, config, record,
        {"ADBE Tile-0001", "ADBE Tile-0002", "ADBE Tile-0003", "ADBE Tile-0004", "ADBE Tile-0005",
         "ADBE Tile-0006", "ADBE Tile-0007", "ADBE Tile-0008"});
}

// The streams of the list as named members of a data file, each an index object.
std::vector<ZE1NamedDataKey> namedKeys(const ZE1StreamList& streams,
                                       std::initializer_list<const char*> keys) {
    std::vector<ZE1NamedDataKey> out;
    size_t i = 0;
    for (const char* key : keys) out.push_back({key, {streams[i++]}});
    return out;
}

void LoadReflect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    if (dynamic_cast<Reflect*>(effect) == nullptr) return;
    ZE1StreamList streams;
    if (!ZE1EffectStreams(effect,
                          {"VIDEOCOPILOT VCReflect-0001", "VIDEOCOPILOT VCReflect-0002",
                           "VIDEOCOPILOT VCReflect-0003", "VIDEOCOPILOT VCReflect-0004",
                           "VIDEOCOPILOT VCReflect-0005", "VIDEOCOPILOT VCReflect-0006",
                           "VIDEOCOPILOT VCReflect-0007", "VIDEOCOPILOT VCReflect-0008",
                           "VIDEOCOPILOT VCReflect-0009", "VIDEOCOPILOT VCReflect-0010",
                           "VIDEOCOPILOT VCReflect-0011", "VIDEOCOPILOT VCReflect-0012"},
                          streams)) {
        return;
    }
    ZE1LoadNamedDataFile(effect, config, record, streams,
                         namedKeys(streams, {"floor_pos", "angle", "distance", "falloff", "skew",
                                             "color", "alpha", "blur_type", "blur_amount",
                                             "blur_offset", "blur_falloff", "blend_style"}));
}

void LoadVenetianBlindsEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    if (dynamic_cast<VenetianBlindsEffect*>(effect) == nullptr) return;
    ZE1StreamList streams;
    if (!ZE1EffectStreams(effect,
                          {"ADBE Venetian Blinds-0001", "ADBE Venetian Blinds-0002",
                           "ADBE Venetian Blinds-0003", "ADBE Venetian Blinds-0004"},
                          streams)) {
        return;
    }
    ZE1LoadNamedDataFile(effect, config, record, streams,
                         namedKeys(streams, {"completion", "direction", "width", "feather"}));
}

// "data": {"corner": [24 numbers] or "file name"}; the twelve points in key order. Quality is
// not filled.
void LoadBezierWarpEffect(RenderEffect* effect, const Config* config, const JsonValue& record) {
    if (dynamic_cast<BezierWarpEffect*>(effect) == nullptr) return;
    const JsonValue* data = JsonReader::GetObject(record, "data");
    const JsonValue* corner = data != nullptr ? JsonReader::Find(*data, "corner") : nullptr;
    if (corner == nullptr) return;
    ZE1StreamList streams;
    if (!ZE1EffectStreams(
            effect,
            {"ADBE BEZMESH-0001", "ADBE BEZMESH-0002", "ADBE BEZMESH-0003", "ADBE BEZMESH-0004",
             "ADBE BEZMESH-0005", "ADBE BEZMESH-0006", "ADBE BEZMESH-0007", "ADBE BEZMESH-0008",
             "ADBE BEZMESH-0009", "ADBE BEZMESH-0010", "ADBE BEZMESH-0011", "ADBE BEZMESH-0012"},
            streams)) {
        return;
    }
    ZE1LoadDataFile(effect, streams, config, *corner);
}

ZE1EffectLoaderRegistrar cornerPin("ADBE Corner Pin", &LoadCornerPinEffect);
ZE1EffectLoaderRegistrar powerPin("CC Power Pin", &LoadCornerPinEffect);
ZE1EffectLoaderRegistrar zeCornerPin("ZE_Corner_Pin", &LoadCornerPinEffect);
ZE1EffectLoaderRegistrar motionTile("ADBE Tile", &LoadMotionTileEffect);
ZE1EffectLoaderRegistrar reflect("VIDEOCOPILOT VCReflect", &LoadReflect);
ZE1EffectLoaderRegistrar venetianBlinds("ADBE Venetian Blinds", &LoadVenetianBlindsEffect);
ZE1EffectLoaderRegistrar bezierWarp("ADBE BEZMESH", &LoadBezierWarpEffect);
ZE1EffectLoaderRegistrar zeBezierWarp("ZE_Bezier_Warp", &LoadBezierWarpEffect);

}  // namespace

}  // namespace Tolvane::Core
