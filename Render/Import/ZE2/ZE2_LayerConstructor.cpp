/*
 * Turns a JSON layer object into a layer in two stages. ConstructLayer checks what the choice of
 * class needs, lets createLayer pick the class, stores the flag word and passes the layer to
 * ConstructBaseLayer. That second stage treats the remaining keys independently, so a key that
 * cannot be read leaves its setting untouched and does not stop the others. Timing goes in before
 * the property tree, because the marker code in ZE2_StreamConstructor calculates with the layer's
 * stretch, in point and duration.
 */
#include "Render/Import/ZE2/ZE2_LayerConstructor.h"

#include <cmath>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Import/Model/TypeConverter.h"
#include "Render/Import/ZE2/ZE2_StreamConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLightLayer.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"

namespace Tolvane::Core {

namespace {

constexpr int64_t kNullLayerFlag = 0x10000;
constexpr int64_t kAdjustmentLayerFlag = 0x200;

// An id member: an integer as its decimal text, or a string.
bool readId(const JsonValue& json, const char* key, std::string& id) {
    const JsonValue* value = JsonReader::Find(json, key);
    if (value == nullptr) return false;
    int64_t number = 0;
    if (JsonReader::IsInteger(*value) && JsonReader::ToInt64(*value, number)) {
        id = std::to_string(number);
        return true;
    }
    return JsonReader::ToString(*value, id);
}

// The flags outrank the kind. With flags 0x10200 both bits are set and the null layer wins,
// whatever the kind says, even one the switch below would refuse. The adjustment bit leaves shape
// and text layers in their own classes and turns the other kinds into an adjustment layer.
RenderLayer* createLayer(RenderComp* comp, int32_t kind, int64_t flags, const JsonValue& json) {
    if ((flags & kNullLayerFlag) != 0) return new RenderNullLayer(comp);
    if ((flags & kAdjustmentLayerFlag) != 0) {
        if (kind == RenderLayer::kKindShape) return new RenderShapeLayer(comp);
        if (kind == RenderLayer::kKindText) return new RenderTextLayer(comp);
        return new RenderAdjustmentLayer(comp);
    }
    switch (kind) {
        case RenderLayer::kKindSource:
            return new RenderAVLayer(comp);
        case RenderLayer::kKindLight: {
            int32_t lightType = 0;
            // A light needs an integer "lt" as well; without it no layer is made and
            // ConstructLayer returns null.
            if (!JsonReader::GetInt32(json, "lt", lightType)) return nullptr;
            return new RenderLightLayer(comp, lightType);
        }
        case RenderLayer::kKindCamera:
            return new RenderCameraLayer(comp);
        case RenderLayer::kKindText:
            return new RenderTextLayer(comp);
        case RenderLayer::kKindShape:
            return new RenderShapeLayer(comp);
        default:
            return nullptr;
    }
}

}  // namespace

RenderLayer* ZE2_LayerConstructor::ConstructLayer(RenderComp* comp, const JsonValue& json) {
    int32_t kind = 0;
    int64_t flags = 0;
    const JsonValue* f = JsonReader::Find(json, "f");
    if (comp == nullptr || !json.IsObject() || !JsonReader::GetInt32(json, "l", kind) ||
        f == nullptr || !JsonReader::IsInteger(*f) || !JsonReader::ToInt64(*f, flags)) {
        return nullptr;
    }
    RenderLayer* layer = createLayer(comp, kind, flags, json);
    if (layer == nullptr) return nullptr;
    // Keeps the low 32 bits as a pattern, so 0xffffffff is stored as -1. The class was chosen from
    // the full 64-bit value, but both tested bits lie in the half that is kept.
    layer->setLayerFlags(static_cast<int32_t>(static_cast<uint32_t>(flags & 0xffffffff)));
    ConstructBaseLayer(layer, json);
    return layer;
}

void ZE2_LayerConstructor::ConstructBaseLayer(RenderLayer* layer, const JsonValue& json) {
    if (layer == nullptr || !json.IsObject()) return;
    std::string text;
    if (readId(json, "a", text)) layer->setLayerId(text);
    if (JsonReader::GetString(json, "ui_key", text)) layer->setUIKey(text);
    auto* avLayer = dynamic_cast<RenderAVLayer*>(layer);
    // An empty "s" counts as no source, and layers that are not a RenderAVLayer ignore the key.
    if (avLayer != nullptr && JsonReader::GetString(json, "s", text) && !text.empty()) {
        avLayer->setSourceID(text, false);
    }
    if (readId(json, "p", text)) layer->setLinkedLayerID(text);
    double stretch = 0.0;
    // Zero passes this check; applyMarker tests for it before dividing by the stretch.
    if (JsonReader::GetDouble(json, "e", stretch) && std::isfinite(stretch)) {
        layer->setStretch(stretch);
    }
    const JsonValue* transfer = JsonReader::GetArray(json, "t");
    int32_t mode = 0;
    int32_t matte = 0;
    // Elements 0 and 2 are applied together or not at all, and element 1 is not read.
    if (avLayer != nullptr && transfer != nullptr && transfer->Size() > 2 &&
        JsonReader::ToInt32((*transfer)[0], mode) && JsonReader::ToInt32((*transfer)[2], matte)) {
        avLayer->setBlendMode(TypeConverter::ConvertTransferToBlendMode(mode));
        avLayer->setMatteType(matte);
    }
    const JsonValue* range = JsonReader::GetArray(json, "r");
    double times[3] = {0.0, 0.0, 0.0};
    // Start, in point and duration are taken as a set: one unreadable or non-finite number leaves
    // all three as they were.
    if (range != nullptr && range->Size() > 2 && JsonReader::ToDouble((*range)[0], times[0]) &&
        JsonReader::ToDouble((*range)[1], times[1]) &&
        JsonReader::ToDouble((*range)[2], times[2]) && std::isfinite(times[0]) &&
        std::isfinite(times[1]) && std::isfinite(times[2])) {
        // The composition's own rate comes first and the manager's replaces a rate of 0, so
        // ConstructComp has to set "fps" before it builds layers.
        double fps = layer->parentComp() != nullptr ? layer->parentComp()->frameRate() : 0.0;
        if (fps == 0.0 && layer->manager() != nullptr) fps = layer->manager()->frameRate();
        layer->setLayerStartTime(TimeUnit(times[0], fps));
        layer->setLayerInPoint(TimeUnit(times[1], fps));
        layer->setLayerDuration(TimeUnit(times[2], fps));
    }
    if (const JsonValue* streams = JsonReader::GetObject(json, "ss")) {
        ZE2_StreamConstructor::ConstructStream(layer, *streams);
    }
}

}  // namespace Tolvane::Core
