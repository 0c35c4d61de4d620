/*
 * Creates a layer style by name and fills its streams from flat number arrays. Each supported
 * style has a table that fixes which position of the array feeds which stream, and the shared load
 * function walks that table. An inline "data" array sets the streams' default values, while a
 * string names a file holding one such array per frame, which becomes keyframes. The layer's
 * timing must be set beforehand, because frames are converted to time through the style's parent
 * layer.
 */
#include "Render/Import/ZE1/ZE1_LayerStyleConstructor.h"

#include <memory>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/ZE1/ZE1_FrameData.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"

namespace Tolvane::Core {

namespace {

// One parameter of a style's number array: the stream it fills, whether it takes a colour (three
// numbers) and the factor a number is stored with.
struct StyleParameter {
    const char* key;
    bool color;
    // Applied to plain numbers only; colour channels are stored as read.
    double factor;
};

// Table order is array order: mode at index 0, colour at 1 to 3, opacity at 4. So [2, 1, 0, 0,
// 0.5] gives mode 2, red and an opacity of 50.
const std::vector<StyleParameter> kColorOverlay = {
    {"solidFill/mode2", false, 1.0},
    {"solidFill/color", true, 1.0},
    {"solidFill/opacity", false, 100.0},
};
// Takes eight numbers. Blur is the last, at index 7, and is stored tripled: 4 becomes 12.
const std::vector<StyleParameter> kDropShadow = {
    {"dropShadow/mode2", false, 1.0},     {"dropShadow/color", true, 1.0},
    {"dropShadow/opacity", false, 100.0}, {"dropShadow/localLightingAngle", false, 1.0},
    {"dropShadow/distance", false, 1.0},  {"dropShadow/blur", false, 3.0},
};
const std::vector<StyleParameter> kStroke = {
    {"frameFX/mode2", false, 1.0}, {"frameFX/color", true, 1.0},  {"frameFX/opacity", false, 100.0},
    {"frameFX/size", false, 1.0},  {"frameFX/style", false, 1.0},
};

size_t numberCount(const std::vector<StyleParameter>& table) {
    size_t count = 0;
    for (const StyleParameter& parameter : table) count += parameter.color ? 3 : 1;
    return count;
}

// The values of one number array in table order; false when it is not an array of at least the
// table's numbers.
bool readValues(const std::vector<StyleParameter>& table, const JsonValue& array,
                std::vector<PropertyValue>& values) {
    // A longer array is accepted and its extra numbers are ignored. On a later failure values may
    // be partly filled, so callers use it only after true.
    if (!array.IsArray() || array.Size() < numberCount(table)) return false;
    values.clear();
    rapidjson::SizeType next = 0;
    for (const StyleParameter& parameter : table) {
        if (parameter.color) {
            float rgb[3];
            for (float& channel : rgb) {
                if (!JsonReader::ToFloat(array[next++], channel)) return false;
            }
            values.emplace_back(ColorT<float>(rgb[0], rgb[1], rgb[2], 1.0f));
        } else {
            double number = 0.0;
            if (!JsonReader::ToDouble(array[next++], number)) return false;
            values.emplace_back(number * parameter.factor, PropertyValue::kNumber);
        }
    }
    return true;
}

void load(const std::vector<StyleParameter>& table, RenderLayerStyle* style, const Config* config,
          const JsonValue& object) {
    if (style == nullptr) return;
    std::vector<std::shared_ptr<KeyframeStream>> streams;
    for (const StyleParameter& parameter : table) {
        // A stream that is not found keeps its null slot, so that streams[i] and values[i] stay
        // matched to the same table entry.
        streams.push_back(style->streamGroup()->getKeyframeStreamByMatchName(parameter.key));
    }
    const JsonValue* data = JsonReader::Find(object, "data");
    if (data == nullptr) return;
    std::vector<PropertyValue> values;
    if (data->IsArray()) {
        // All or nothing: one unreadable number leaves the streams at their previous defaults.
        if (!readValues(table, *data, values)) return;
        for (size_t i = 0; i < streams.size(); ++i) {
            if (streams[i]) streams[i]->setDefaultValue(values[i]);
        }
        return;
    }
    std::string name;
    JsonDocument doc;
    if (!JsonReader::ToString(*data, name) || !ZE1_FrameData::Load(config, name, doc) ||
        !doc.IsArray()) {
        return;
    }
    const RenderLayer* layer = RenderLayer::parentLayerOf(*style);
    const double fps = ZE1_FrameData::ParentFrameRate(layer);
    int64_t frame = 0;
    for (const JsonValue& element : doc.GetArray()) {
        if (readValues(table, element, values)) {
            const int64_t ms = ZE1_FrameData::FrameMs(layer, frame, fps);
            for (size_t i = 0; i < streams.size(); ++i) {
                if (!streams[i]) continue;
                streams[i]->addKeyframe(ms, values[i],
                                        ZE1_FrameData::Interpolation(config, streams[i].get()));
            }
        }
        // Counted even when the array was rejected, so later arrays keep their own frames.
        ++frame;
    }
}

}  // namespace

// The caller owns the returned style; applyLayerStyles wraps it in a unique_ptr at once. A style
// the manager can create but that matches none of the three names is returned with its streams
// unfilled.
RenderLayerStyle* ZE1_LayerStyleConstructor::ConstructLayerStyle(RenderAVLayer* layer,
                                                                 const Config* config,
                                                                 const JsonValue& object) {
    std::string name;
    JsonReader::GetString(object, "name", name);
    RenderLayerStyle* style = RenderLayerStyleManager::createLayerStyle(name, layer);
    if (style == nullptr) {
        ZELogWarn("Can not find layer style named %s", name.c_str());
        return nullptr;
    }
    if (name == "solidFill/enabled") {
        LoadColorOverlay(style, config, object);
    } else if (name == "dropShadow/enabled") {
        LoadDropShadow(style, config, object);
    } else if (name == "frameFX/enabled") {
        LoadStroke(style, config, object);
    }
    return style;
}

void ZE1_LayerStyleConstructor::LoadColorOverlay(RenderLayerStyle* style, const Config* config,
                                                 const JsonValue& object) {
    load(kColorOverlay, style, config, object);
}

void ZE1_LayerStyleConstructor::LoadDropShadow(RenderLayerStyle* style, const Config* config,
                                               const JsonValue& object) {
    load(kDropShadow, style, config, object);
}

// Reads seven numbers, with size at index 5 and style at index 6, both stored unscaled.
void ZE1_LayerStyleConstructor::LoadStroke(RenderLayerStyle* style, const Config* config,
                                           const JsonValue& object) {
    load(kStroke, style, config, object);
}

}  // namespace Tolvane::Core
