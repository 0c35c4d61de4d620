/*
 * Builds a single render layer from its JSON description. ConstructLayer reads the type bits,
 * creates the layer class they select and hands it to the matching Construct method; the camera
 * and AV variants run ConstructBaseLayer first and then add their own members. Helpers in the
 * unnamed namespace apply single JSON members, and several accept either an inline value or the
 * name of a per-frame data file, which becomes keyframes. Order matters: anchor offset and timing
 * go onto the layer first, because the later steps work from what the layer already holds.
 */
#include "Render/Import/ZE1/ZE1_LayerConstructor.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Geometry/Shape.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Import/Model/TypeConverter.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE1/ZE1_EffectConstructor.h"
#include "Render/Import/ZE1/ZE1_FrameData.h"
#include "Render/Import/ZE1/ZE1_LayerStyleConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskRender.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

namespace {

// ZE1 layer type bits.
constexpr int32_t kTypeSource = 0x1;
constexpr int32_t kTypeCamera = 0x4;
constexpr int32_t kTypeText = 0x8;
// May stand alone or beside kTypeSource: 0x201 gives an adjustment layer, or a text layer carrying
// the adjustment flag when the source names a text asset.
constexpr int32_t kTypeAdjustment = 0x200;
constexpr int32_t kTypeNull = 0x400;
constexpr int32_t kTypeCollapse = 0x20000;

constexpr int kAssetMedia = 1;
constexpr int kAssetText = 6;
constexpr int kReplaceImage = 1;

// A number member of a JSON array, or fallback when the element is missing or not a number.
float numberAt(const JsonValue& array, rapidjson::SizeType index, float fallback) {
    float value = fallback;
    if (array.IsArray() && index < array.Size() && JsonReader::ToFloat(array[index], value)) {
        return value;
    }
    return fallback;
}

// A vector member: its first two numbers when there are at least two, its third when there are
// three; the other components keep fill. False when the value is not such an array.
bool readVector(const JsonValue& value, float fill, Vec3T<float>& out) {
    if (!value.IsArray() || value.Size() < 2) return false;
    float x = 0.0f;
    float y = 0.0f;
    if (!JsonReader::ToFloat(value[0], x) || !JsonReader::ToFloat(value[1], y)) return false;
    out = Vec3T<float>(x, y, fill);
    float z = fill;
    // With a fill of 1, both [10, 20] and [10, 20, "a"] give (10, 20, 1): a bad third element does
    // not reject the vector.
    if (value.Size() >= 3 && JsonReader::ToFloat(value[2], z)) out.z = z;
    return true;
}

// "r": a number is the Z rotation; three numbers are X, Y and Z; anything else is no rotation.
Vec3T<float> readRotation(const JsonValue& value) {
    float z = 0.0f;
    if (JsonReader::ToFloat(value, z)) return Vec3T<float>(0.0f, 0.0f, z);
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    if (!value.IsArray() || value.Size() < 3) return Vec3T<float>();
    for (rapidjson::SizeType i = 0; i < 3; ++i) {
        if (!JsonReader::ToFloat(value[i], xyz[i])) return Vec3T<float>();
    }
    return Vec3T<float>(xyz[0], xyz[1], xyz[2]);
}

// Null covers three cases alike: no config, a config with another kind of reader, and an unknown
// key. The asset is borrowed from the reader's table, so callers must not delete it.
const TemplateAsset* findAsset(const Config* config, const std::string& key) {
    const auto* reader =
        config != nullptr ? dynamic_cast<const ZE1_ConfigUtils*>(config->configUtils()) : nullptr;
    if (reader == nullptr) return nullptr;
    const auto found = reader->assets().find(key);
    return found == reader->assets().end() ? nullptr : found->second;
}

// Applies an inline transform through the layer's setters. The anchor offset is read once up
// front, so it must already be set on the layer. GetObject needs a JSON object, which
// ParseTransform has checked.
void applyStaticTransform(RenderLayer* layer, const JsonValue& object, bool textLayer) {
    const Vec3T<float> offset = layer->transformManager()->anchorOffset();
    for (const auto& member : object.GetObject()) {
        const std::string key = JsonReader::Name(member);
        Vec3T<float> v;
        float number = 0.0f;
        if (key == "p") {
            if (readVector(member.value, 0.0f, v)) layer->setPosition(v);
        } else if (key == "a") {
            // With an anchor offset of (20, 10, 0), an anchor of [100, 50] is stored as (80, 40,
            // 0); a text layer keeps (100, 50, 0).
            if (readVector(member.value, 0.0f, v)) layer->setAnchor(textLayer ? v : v - offset);
        } else if (key == "s") {
            if (readVector(member.value, 1.0f, v)) layer->setScale(v);
        } else if (key == "t") {
            if (JsonReader::ToFloat(member.value, number)) layer->setAlpha(number);
        } else if (key == "r") {
            layer->setRotation(readRotation(member.value));
        }
    }
}

// Adds one keyframe with the interpolation ZE1_FrameData picks for the stream. A null stream is
// skipped, so callers pass theirs unchecked.
void addKey(const std::shared_ptr<KeyframeStream>& stream, int64_t ms, const PropertyValue& value,
            const Config* config) {
    if (stream) stream->addKeyframe(ms, value, ZE1_FrameData::Interpolation(config, stream.get()));
}

// Turns an array of per-frame transform objects into keyframes, one stream per property. A member
// missing from a frame adds no key there, so streams may have keys at different frames.
void applyFrameTransform(RenderLayer* layer, const Config* config, const JsonValue& frames,
                         bool textLayer) {
    const TransformManager& transform = *layer->transformManager();
    const Vec3T<float> offset = transform.anchorOffset();
    const double fps = ZE1_FrameData::ParentFrameRate(layer);
    int64_t frame = 0;
    for (const JsonValue& element : frames.GetArray()) {
        // The counter advances before the element is checked, so a bad element leaves a gap
        // instead of shifting later ones: if element 2 is null, element 3 still lands on frame 3.
        const int64_t ms = ZE1_FrameData::FrameMs(layer, frame++, fps);
        if (!element.IsObject()) continue;
        for (const auto& member : element.GetObject()) {
            const std::string key = JsonReader::Name(member);
            Vec3T<float> v;
            double number = 0.0;
            if (key == "p") {
                if (readVector(member.value, 0.0f, v)) {
                    addKey(transform.positionStream(), ms, PropertyValue(v, true), config);
                }
            } else if (key == "a") {
                if (readVector(member.value, 0.0f, v)) {
                    addKey(transform.anchorStream(), ms,
                           PropertyValue(textLayer ? v : v - offset, true), config);
                }
            } else if (key == "s") {
                if (readVector(member.value, 1.0f, v)) {
                    // The stream takes percent where setScale takes the plain factor: a scale of
                    // [0.5, 2] is keyed as (50, 200, 100).
                    addKey(transform.scaleStream(), ms, PropertyValue(v * 100.0f, false), config);
                }
            } else if (key == "t") {
                if (JsonReader::ToDouble(member.value, number)) {
                    const double percent = static_cast<double>(static_cast<float>(number)) * 100.0;
                    addKey(transform.opacityStream(), ms,
                           PropertyValue(percent, PropertyValue::kNumber), config);
                }
            } else if (key == "r") {
                // An array keys all three axes, with zeros when it is malformed; a plain number
                // keys Z alone and adds nothing to X and Y.
                if (member.value.IsArray()) {
                    const Vec3T<float> r = readRotation(member.value);
                    addKey(transform.xRotationStream(), ms,
                           PropertyValue(static_cast<double>(r.x), PropertyValue::kNumber), config);
                    addKey(transform.yRotationStream(), ms,
                           PropertyValue(static_cast<double>(r.y), PropertyValue::kNumber), config);
                    addKey(transform.zRotationStream(), ms,
                           PropertyValue(static_cast<double>(r.z), PropertyValue::kNumber), config);
                } else if (JsonReader::ToDouble(member.value, number)) {
                    addKey(transform.zRotationStream(), ms,
                           PropertyValue(number, PropertyValue::kNumber), config);
                }
            }
        }
    }
}

// "range": [start, duration] or [start, in, duration(, frame rate)], in frames. Fewer than two
// elements, or elements that are not numbers, leave the timing alone.
void applyRange(RenderLayer* layer, const JsonValue& range) {
    if (!range.IsArray() || range.Size() < 2) return;
    const rapidjson::SizeType used = range.Size() == 2 ? 2 : 3;
    // The numbers are collected before a setter is called, so one bad element leaves start, in
    // point and duration all unchanged.
    int32_t frames[3] = {0, 0, 0};
    for (rapidjson::SizeType i = 0; i < used; ++i) {
        double number = 0.0;
        if (!JsonReader::ToDouble(range[i], number)) return;
        // Fractions are cut toward zero: 12.9 becomes 12 and -12.9 becomes -12.
        frames[i] = JsonReader::ClampToInt32(std::trunc(number));
    }
    double fps = ZE1_FrameData::ParentFrameRate(layer);
    // The rate written in the range is a fallback, consulted only when the parent rate is 0; the
    // manager's rate comes last. With a parent rate of 30, [0, 10, 60, 25] is still read at 30.
    if (fps == 0.0 && range.Size() >= 4) {
        double given = 0.0;
        if (JsonReader::ToDouble(range[3], given) && std::isfinite(given) && given > 0.0) {
            fps = given;
        }
    }
    if (fps == 0.0 && layer->manager() != nullptr) fps = layer->manager()->frameRate();
    const int32_t start = frames[0];
    // With two elements the in point equals the start: [10, 50] gives start 10, in point 10,
    // duration 50, whereas [10, 15, 50] gives start 10, in point 15, duration 50.
    const int32_t in = used == 2 ? frames[0] : frames[1];
    const int32_t duration = used == 2 ? frames[1] : frames[2];
    layer->setLayerStartTime(TimeUnit(start, fps));
    layer->setLayerInPoint(TimeUnit(in, fps));
    layer->setLayerDuration(TimeUnit(duration, fps));
}

// A number becomes a single key at 0 ms; a string names a data file whose "value" array is keyed
// frame by frame. The remap flag is set only where the data is accepted, so an unreadable member
// leaves the layer without it.
void applyRemap(RenderLayer* layer, const Config* config, const JsonValue& remap) {
    const std::shared_ptr<KeyframeStream>& stream = layer->timeRemapStream();
    double number = 0.0;
    if (JsonReader::ToDouble(remap, number)) {
        addKey(stream, 0, PropertyValue(number, PropertyValue::kNumber), config);
        layer->addLayerFlags(RenderLayer::kFlagTimeRemap);
        return;
    }
    std::string name;
    JsonDocument doc;
    if (!JsonReader::ToString(remap, name) || !ZE1_FrameData::Load(config, name, doc) ||
        !doc.IsObject()) {
        return;
    }
    // Frame of the first value: with an index of 5, the first value is keyed at frame 5 and the
    // second at frame 6. It stays 0 when "index" is absent or not an integer.
    int32_t index = 0;
    const JsonValue* indexValue = JsonReader::Find(doc, "index");
    if (indexValue != nullptr && JsonReader::IsInteger(*indexValue)) {
        JsonReader::ToInt32(*indexValue, index);
    }
    const JsonValue* values = JsonReader::GetArray(doc, "value");
    if (values == nullptr) return;
    const double fps = ZE1_FrameData::ParentFrameRate(layer);
    int64_t frame = index;
    for (const JsonValue& element : values->GetArray()) {
        const int64_t ms = ZE1_FrameData::FrameMs(layer, frame++, fps);
        // An element that is not a number adds no key, but its frame has already been counted.
        if (JsonReader::ToDouble(element, number)) {
            addKey(stream, ms, PropertyValue(number, PropertyValue::kNumber), config);
        }
    }
    layer->addLayerFlags(RenderLayer::kFlagTimeRemap);
}

// Needs exactly 16 numbers, copied in the matrix's own storage order without transposing. The
// layer is touched only after the last one has been read, so it never gets a half-filled matrix.
void applyLocal(RenderLayer* layer, const JsonValue& local) {
    if (!local.IsArray() || local.Size() != 16) return;
    Mat4T<float> matrix;
    float* data = matrix.data();
    for (rapidjson::SizeType i = 0; i < 16; ++i) {
        if (!JsonReader::ToFloat(local[i], data[i])) return;
    }
    layer->setLayerLocalAETransform(matrix);
}

void applyEffects(RenderLayer* layer, const Config* config, const JsonValue& effects) {
    for (const JsonValue& record : effects.GetArray()) {
        // One past the table's count is enough for the tree to be refused when it is weighed;
        // the rest of 100000 effects is not built.
        if (layer->carriesTooManyEffects()) break;
        RenderEffect* effect = ZE1_EffectConstructor::ConstructEffect(layer, config, record);
        // The effect belongs to this function until addEffect accepts it, so a refused one must be
        // deleted here or it would leak. A null effect is simply passed over.
        if (effect != nullptr && !layer->addEffect(effect)) delete effect;
    }
}

// Keys the zoom stream much as applyRemap does its own, except that the data file is itself the
// array of values and has no start index, so element 0 falls on frame 0.
void applyFocal(RenderCameraLayer* layer, const Config* config, const JsonValue& focal) {
    const std::shared_ptr<KeyframeStream>& stream = layer->zoomStream();
    double number = 0.0;
    if (JsonReader::ToDouble(focal, number)) {
        addKey(stream, 0, PropertyValue(number, PropertyValue::kNumber), config);
        return;
    }
    std::string name;
    JsonDocument doc;
    if (!JsonReader::ToString(focal, name) || !ZE1_FrameData::Load(config, name, doc) ||
        !doc.IsArray()) {
        return;
    }
    const double fps = ZE1_FrameData::ParentFrameRate(layer);
    int64_t frame = 0;
    for (const JsonValue& element : doc.GetArray()) {
        const int64_t ms = ZE1_FrameData::FrameMs(layer, frame++, fps);
        if (JsonReader::ToDouble(element, number)) {
            addKey(stream, ms, PropertyValue(number, PropertyValue::kNumber), config);
        }
    }
}

// Sets up the layer's mask group and passes the JSON on to its renderer without interpreting the
// outlines here. Anything but a string or a non-empty array returns before the group is touched.
void applyMask(RenderAVLayer* layer, Config* config, const JsonValue& mask) {
    if (!mask.IsString() && !(mask.IsArray() && !mask.Empty())) return;
    const std::shared_ptr<MaskGroup>& group = layer->maskGroup();
    if (!group) return;
    group->setCompatible(true);
    std::unique_ptr<Shape> shape = Shape::create();
    group->setMaskShapeData({shape.release()}, true);
    if (MaskRender* render = group->maskRender()) render->loadFromJson(mask, config);
}

// The map sorts styles by their order number, so they reach the layer in ascending order whatever
// their sequence in the JSON. For orders 3, 1, 3 the layer receives 1 and then the first 3; the
// second 3 is destroyed.
void applyLayerStyles(RenderAVLayer* layer, const Config* config, const JsonValue& styles) {
    std::map<uint32_t, std::unique_ptr<RenderLayerStyle>> byOrder;
    for (const JsonValue& object : styles.GetArray()) {
        std::unique_ptr<RenderLayerStyle> style(
            ZE1_LayerStyleConstructor::ConstructLayerStyle(layer, config, object));
        if (!style) continue;
        const uint32_t order = style->styleOrder();
        byOrder.emplace(order, std::move(style));  // the first style of an order wins
    }
    for (auto& entry : byOrder) {
        layer->addLayerStyle(std::shared_ptr<RenderLayerStyle>(entry.second.release()));
    }
}

}  // namespace

// The branches form a priority list, since several bits may be set: null beats camera, camera
// beats source, source beats adjustment. Thus 0x405 gives a null layer and 0x5 a camera. The
// caller receives a raw pointer obtained from new.
RenderLayer* ZE1_LayerConstructor::ConstructLayer(RenderComp* comp, Config* config,
                                                  const JsonValue& object) {
    int32_t type = 0;
    const JsonValue* typeValue = JsonReader::Find(object, "type");
    if (comp == nullptr || typeValue == nullptr || !JsonReader::IsInteger(*typeValue) ||
        !JsonReader::ToInt32(*typeValue, type)) {
        return nullptr;
    }
    RenderLayer* layer = nullptr;
    if ((type & kTypeNull) != 0) {
        layer = new RenderNullLayer(comp);
        ConstructBaseLayer(layer, config, object);
    } else if ((type & kTypeCamera) != 0) {
        auto* camera = new RenderCameraLayer(comp);
        ConstructCameraLayer(camera, config, object);
        layer = camera;
    } else if ((type & kTypeSource) != 0) {
        RenderTextLayer* textLayer = nullptr;
        std::string source;
        if (JsonReader::GetString(object, "source", source)) {
            const TemplateAsset* asset = findAsset(config, source);
            if (asset != nullptr && asset->sourceType == kAssetText) {
                textLayer = new RenderTextLayer(comp);
                if ((type & kTypeAdjustment) != 0) {
                    textLayer->addLayerFlags(RenderLayer::kFlagAdjustment);
                }
            } else if ((type & kTypeText) != 0) {
                // No text asset was found for the source, so the text and collapse bits are
                // dropped before conversion to flags: 0x20009 becomes 0x1. Only this local copy
                // changes; ConstructBaseLayer reads "type" from the JSON again.
                type &= ~(kTypeText | kTypeCollapse);
            } else if ((type & kTypeCollapse) != 0 && asset != nullptr &&
                       asset->sourceType == kAssetMedia && asset->replaceType == kReplaceImage) {
                type &= ~kTypeCollapse;
            }
        }
        RenderAVLayer* avLayer = textLayer;
        if (avLayer == nullptr && (type & kTypeAdjustment) != 0) {
            avLayer = new RenderAdjustmentLayer(comp);
            avLayer->addLayerFlags(RenderLayer::kFlagAdjustment);
        } else if (avLayer == nullptr) {
            avLayer = new RenderAVLayer(comp);
        }
        ConstructAVLayer(avLayer, config, object);
        layer = avLayer;
    } else if ((type & kTypeAdjustment) != 0) {
        auto* adjustment = new RenderAdjustmentLayer(comp);
        ConstructAVLayer(adjustment, config, object);
        layer = adjustment;
    } else {
        // Reached for types such as 0x8 or 0x20000, which hold none of the bits tested above; no
        // layer has been allocated yet, so nothing leaks.
        return nullptr;
    }
    int objectType = 0;
    int flags = 0;
    // Uses the reduced type, so bits cleared above have no say in the flags. These are added to
    // flags set during construction, such as the one from applyRemap.
    TypeConverter::ConvertLayerTypeToObjTypeAndFlags(type, objectType, flags);
    layer->addLayerFlags(flags);
    return layer;
}

void ZE1_LayerConstructor::ConstructBaseLayer(RenderLayer* layer, Config* config,
                                              const JsonValue& object) {
    if (layer == nullptr || !object.IsObject()) return;
    // Comes before the transform because both transform helpers read the offset once at their
    // start. Missing components are 0, so [20, 10] gives (20, 10, 0).
    if (const JsonValue* offset = JsonReader::GetArray(object, "anchor_offset")) {
        layer->transformManager()->setAnchorOffset(Vec3T<float>(
            numberAt(*offset, 0, 0.0f), numberAt(*offset, 1, 0.0f), numberAt(*offset, 2, 0.0f)));
    }
    std::string text;
    if (JsonReader::GetString(object, "uuid", text)) layer->setLayerId(text);
    if (JsonReader::GetString(object, "ui_key", text)) layer->setUIKey(text);
    int32_t resample = 0;
    const JsonValue* resampleValue = JsonReader::Find(object, "resample");
    if (resampleValue != nullptr && JsonReader::IsInteger(*resampleValue) &&
        JsonReader::ToInt32(*resampleValue, resample)) {
        layer->setResampleMode(resample);
    }
    if (JsonReader::GetString(object, "parent", text)) layer->setLinkedLayerID(text);
    bool enabled = true;
    if (JsonReader::GetBool(object, "enabled", enabled)) layer->setEnabled(enabled);
    // A stretch of 0 (or not finite) would put every layer time at infinity: it is ignored.
    double stretch = 0.0;
    if (JsonReader::GetDouble(object, "stretch", stretch) && std::isfinite(stretch) &&
        stretch != 0.0) {
        layer->setStretch(stretch);
    }
    if (const JsonValue* range = JsonReader::Find(object, "range")) applyRange(layer, *range);
    if (const JsonValue* transform = JsonReader::Find(object, "transform")) {
        int32_t type = 0;
        const JsonValue* typeValue = JsonReader::Find(object, "type");
        const bool text = typeValue != nullptr && JsonReader::IsInteger(*typeValue) &&
                          JsonReader::ToInt32(*typeValue, type) && (type & kTypeText) != 0;
        ParseTransform(layer, config, *transform, text);
    }
    if (const JsonValue* remap = JsonReader::Find(object, "remap")) {
        applyRemap(layer, config, *remap);
    }
    if (const JsonValue* local = JsonReader::Find(object, "local")) applyLocal(layer, *local);
    if (const JsonValue* effects = JsonReader::GetArray(object, "effects")) {
        applyEffects(layer, config, *effects);
    }
}

void ZE1_LayerConstructor::ConstructCameraLayer(RenderCameraLayer* layer, Config* config,
                                                const JsonValue& object) {
    if (layer == nullptr) return;
    // The base step sets the timing that applyFocal needs to turn frames into milliseconds, so it
    // cannot move below it.
    ConstructBaseLayer(layer, config, object);
    if (const JsonValue* focal = JsonReader::Find(object, "focal")) {
        applyFocal(layer, config, *focal);
    }
}

void ZE1_LayerConstructor::ConstructAVLayer(RenderAVLayer* layer, Config* config,
                                            const JsonValue& object) {
    if (layer == nullptr) return;
    ConstructBaseLayer(layer, config, object);
    // ConstructBaseLayer returns silently for a non-object, so the check is repeated before
    // members are looked up here.
    if (!object.IsObject()) return;
    std::string source;
    if (JsonReader::GetString(object, "source", source)) layer->setSourceID(source, false);
    int32_t number = 0;
    const JsonValue* blend = JsonReader::Find(object, "blend");
    if (blend != nullptr && JsonReader::IsInteger(*blend) && JsonReader::ToInt32(*blend, number)) {
        layer->setBlendMode(static_cast<BlendMode>(number));
    }
    const JsonValue* matte = JsonReader::Find(object, "matte");
    if (matte != nullptr && JsonReader::IsInteger(*matte) && JsonReader::ToInt32(*matte, number)) {
        layer->setMatteType(number);
    }
    if (const JsonValue* mask = JsonReader::Find(object, "mask")) {
        applyMask(layer, config, *mask);
    }
    if (const JsonValue* styles = JsonReader::GetArray(object, "layerStyles")) {
        applyLayerStyles(layer, config, *styles);
    }
}

void ZE1_LayerConstructor::ParseTransform(RenderLayer* layer, Config* config,
                                          const JsonValue& value, bool textLayer) {
    if (layer == nullptr) return;
    // Set before the value is examined, so the switch is on even when the data file fails to load
    // and no transform is applied.
    layer->transformManager()->setUseOldTransform(true);
    if (value.IsObject()) {
        applyStaticTransform(layer, value, textLayer);
        return;
    }
    std::string name;
    JsonDocument doc;
    if (!JsonReader::ToString(value, name) || !ZE1_FrameData::Load(config, name, doc) ||
        !doc.IsArray()) {
        return;
    }
    applyFrameTransform(layer, config, doc, textLayer);
}

}  // namespace Tolvane::Core
