#include "Render/Import/ZE2/ZE2_StreamConstructor.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/ZE2_ValueLoader.h"
#include "Render/Import/ZE2/ZE2_AnimationConstructor.h"
#include "Render/Import/ZE2/ZE2_VectorConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/LayerTimeExtendData.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"

namespace Tolvane::Core {

namespace {

constexpr const char* kLayerStyles = "ADBE Layer Styles";
constexpr const char* kMarker = "ADBE Marker";
constexpr const char* kEffectParade = "ADBE Effect Parade";
constexpr const char* kMaskParade = "ADBE Mask Parade";
constexpr const char* kMaskAtom = "ADBE Mask Atom";
constexpr const char* kSeparatedPosition = "ADBE Position_";

// A child node's required members: string "m" and integer "g".
bool readChild(const rapidjson::Value& child, std::string& matchName, int32_t& kind) {
    return child.IsObject() && JsonReader::GetString(child, "m", matchName) &&
           JsonReader::GetInt32(child, "g", kind);
}

// One "ADBE Marker" node: a fresh record (mode 0) set from its comment.
void applyMarker(RenderLayer* layer, const rapidjson::Value& child) {
    const rapidjson::Value* v = JsonReader::GetObject(child, "v");
    std::string comment;
    double time = 0.0;
    if (v == nullptr || !JsonReader::GetString(*v, "c", comment) ||
        !JsonReader::GetDouble(*v, "t", time) || !std::isfinite(time)) {
        return;
    }
    auto record = std::make_shared<LayerTimeExtendData>();
    record->mode = LayerTimeExtendData::kModeFit;
    const bool in = comment == "$$ze_in_stretch$$";
    const bool out = comment == "$$ze_out_stretch$$";
    const double stretch = layer->stretch();
    // An invisible layer (stretch 0) has no extent to extend: no record at all.
    if (stretch == 0.0 || !std::isfinite(stretch)) {
        ZELogWarn("A time-extension marker on a layer of stretch 0 is ignored");
        return;
    }
    if (in || out) {
        const double start =
            (layer->layerInPoint().seconds() - layer->layerStartTime().seconds()) / stretch;
        const double end = start + layer->layerDuration().seconds() / stretch;
        if (start < time && time < end) {
            if (in)
                record->headDuration = time - start;
            else
                record->tailDuration = end - time;
        }
    } else if (comment == "$$ze_timeloop$$") {
        record->mode = LayerTimeExtendData::kModeLoop;
    } else if (comment == "$$ze_oneshot$$") {
        record->mode = LayerTimeExtendData::kModePlayOnce;
    } else if (comment == "$$ze_custom$$") {
        record->mode = LayerTimeExtendData::kModeNone;
    } else if (comment != "$$ze_stretch$$") {
        return;
    }
    layer->setTimeExtendData(record);
}

// The stream that a layer style named matchName publishes, after creating the style on layer.
std::shared_ptr<BaseStream> createLayerStyle(RenderLayer* layer, const std::string& matchName) {
    auto* avLayer = dynamic_cast<RenderAVLayer*>(layer);
    if (avLayer == nullptr) return nullptr;
    RenderLayerStyle* created = RenderLayerStyleManager::createLayerStyle(matchName, avLayer);
    if (created == nullptr) return nullptr;
    std::shared_ptr<RenderLayerStyle> style(created);
    std::shared_ptr<BaseStream> root = style->streamGroup();
    avLayer->addLayerStyle(style);
    return root;
}

void fillKeyframeStream(RenderLayer* layer, const std::shared_ptr<KeyframeStream>& stream,
                        const rapidjson::Value& child, const std::string& matchName) {
    int32_t type = 0;
    if (JsonReader::GetInt32(child, "t", type)) {
        if (const rapidjson::Value* keys = JsonReader::GetArray(child, "k")) {
            ZE2_AnimationConstructor::AddKeyframes(stream, type, *keys, matchName, false);
        } else if (const rapidjson::Value* v = JsonReader::Find(child, "v")) {
            const std::shared_ptr<PropertyValue> value =
                ZE2_ValueLoader::LoadStreamValue(type, *v, matchName);
            if (value) stream->setDefaultValue(*value);
        }
    }
    if (layer != nullptr && layer->transformManager() &&
        stream->matchName().compare(0, std::strlen(kSeparatedPosition), kSeparatedPosition) == 0) {
        layer->transformManager()->setSeparatePosition(true);
    }
}

void constructEffect(RenderLayer* layer, const rapidjson::Value& child,
                     const std::string& matchName, int32_t kind, int32_t index) {
    if (kind != BaseStream::kNamedGroup || layer == nullptr || index < 0) return;
    RenderEffect* effect = RenderEffectManager::createEffect(matchName, layer);
    if (effect == nullptr) {
        ZELogWarn("Unsupported effect: '%s'", matchName.c_str());
        return;
    }
    layer->insertEffectAt(effect, static_cast<size_t>(index));
    ZE2_StreamConstructor::ConstructNamedStream(layer, effect->streamGroup(), child, nullptr);
    ZE2_StreamConstructor::SetStreamFlags(effect->streamGroup(), child);
    const rapidjson::Value* size = JsonReader::GetArray(child, "s");
    int32_t width = 0;
    int32_t height = 0;
    if (size != nullptr && size->Size() > 1 && JsonReader::ToInt32((*size)[0], width) &&
        JsonReader::ToInt32((*size)[1], height)) {
        effect->setOriginalDataRatio(Vec2i(width, height));
    }
}

void constructMask(RenderLayer* layer, const rapidjson::Value& child,
                   const std::string& matchName) {
    auto* avLayer = dynamic_cast<RenderAVLayer*>(layer);
    int32_t mode = 0;
    const rapidjson::Value* inverted = JsonReader::Find(child, "mi");
    if (avLayer == nullptr || !avLayer->maskGroup() || matchName != kMaskAtom ||
        !JsonReader::GetInt32(child, "mm", mode) || inverted == nullptr || !inverted->IsBool()) {
        return;
    }
    auto mask = std::make_shared<MaskPath>();
    mask->setMaskMode(mode);
    mask->setInverse(inverted->GetBool());
    avLayer->maskGroup()->addMask(mask);
    ZE2_StreamConstructor::ConstructNamedStream(layer, mask->streamGroup(), child, nullptr);
}

}  // namespace

void ZE2_StreamConstructor::SetStreamFlags(const std::shared_ptr<BaseStream>& stream,
                                           const rapidjson::Value& node) {
    int64_t flags = 0;
    if (!stream || !node.IsObject() || !JsonReader::GetInt64(node, "f", flags)) return;
    if (flags < 0 || flags > static_cast<int64_t>(UINT32_MAX)) return;
    // The whole word is replaced; the change marks this leaves are harmless on a tree that is
    // still being built.
    const auto word = static_cast<uint32_t>(flags);
    stream->removeFlag(~word);
    stream->addFlag(word);
}

void ZE2_StreamConstructor::ConstructStream(RenderLayer* layer, const rapidjson::Value& root) {
    if (layer == nullptr || !root.IsObject()) return;
    std::string matchName;
    if (!JsonReader::GetString(root, "m", matchName)) {
        ZELogError("Could not find stream's match name");
        return;
    }
    const std::shared_ptr<NamedGroupStream>& group = layer->streamGroup();
    if (!group) return;
    if (group->matchName() != matchName) {
        ZELogWarn("match name '%s' does not match '%s'", group->matchName().c_str(),
                  matchName.c_str());
    }
    ConstructNamedStream(layer, group, root, nullptr);
}

void ZE2_StreamConstructor::ConstructNamedStream(RenderLayer* layer,
                                                 const std::shared_ptr<NamedGroupStream>& group,
                                                 const rapidjson::Value& node, void* context) {
    if (!group || !node.IsObject()) return;
    SetStreamFlags(group, node);
    const rapidjson::Value* children = JsonReader::GetArray(node, "gs");
    if (children == nullptr) return;
    for (const rapidjson::Value& child : children->GetArray()) {
        std::string matchName;
        int32_t kind = 0;
        if (!readChild(child, matchName, kind)) continue;
        if (matchName == "ADBE Root Vectors Group") {
            ZE2_VectorConstructor::ConstructRoot(layer, child, kind);
            continue;
        }
        std::shared_ptr<BaseStream> stream = group->stream(matchName);
        if (!stream) {
            if (group->matchName() == kLayerStyles) {
                stream = createLayerStyle(layer, matchName);
            } else if (group->matchName() == "ADBE Text Animator Properties") {
                ZELogWarn("Text animator properties are not built; '%s' skipped",
                          matchName.c_str());
            } else if (matchName == kMarker && layer != nullptr) {
                applyMarker(layer, child);
                continue;
            }
            if (!stream) continue;
        }
        if (stream->streamType() != kind) continue;
        switch (kind) {
            case BaseStream::kIndexedGroup:
                ConstructIndexedStream(layer, std::static_pointer_cast<IndexedGroupStream>(stream),
                                       child, context);
                break;
            case BaseStream::kNamedGroup:
                ConstructNamedStream(layer, std::static_pointer_cast<NamedGroupStream>(stream),
                                     child, context);
                break;
            case BaseStream::kKeyframeStream: {
                auto keyframes = std::static_pointer_cast<KeyframeStream>(stream);
                SetStreamFlags(keyframes, child);
                fillKeyframeStream(layer, keyframes, child, matchName);
                break;
            }
            default:
                break;
        }
    }
}

void ZE2_StreamConstructor::ConstructIndexedStream(RenderLayer* layer,
                                                   const std::shared_ptr<IndexedGroupStream>& group,
                                                   const rapidjson::Value& node, void* context) {
    if (!group || !node.IsObject()) return;
    SetStreamFlags(group, node);
    const rapidjson::Value* children = JsonReader::GetArray(node, "gs");
    if (children == nullptr) return;
    const std::string& groupName = group->matchName();
    for (const rapidjson::Value& child : children->GetArray()) {
        std::string matchName;
        int32_t kind = 0;
        int32_t index = 0;
        if (!readChild(child, matchName, kind) || !JsonReader::GetInt32(child, "i", index) ||
            JsonReader::GetArray(child, "gs") == nullptr) {
            continue;
        }
        if (groupName == kEffectParade) {
            constructEffect(layer, child, matchName, kind, index);
        } else if (groupName == kMaskParade) {
            constructMask(layer, child, matchName);
        } else if (ZE2_VectorConstructor::IsVectorContents(groupName)) {
            ZE2_VectorConstructor::ConstructItem(layer, child, matchName, index,
                                                 static_cast<PLGroup*>(context));
        } else {
            ZELogWarn("Items of '%s' are not built; '%s' skipped", groupName.c_str(),
                      matchName.c_str());
        }
    }
}

}  // namespace Tolvane::Core
