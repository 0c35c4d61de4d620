/*
 * Turns the JSON values of ZE2 property streams into PropertyValue objects, and adjusts text
 * documents already held by a stream. LoadStreamValue chooses the expected JSON shape by type code
 * and leaves the details to helpers that read float arrays, convert numbers by match name, or
 * build paths and text documents. loadTextUi and loadTextDefaults work on a stream that already
 * has its keyframes or default value, and both write through changeTextDocuments. Nothing is kept
 * between calls.
 */
#include "Render/Import/Model/ZE2_ValueLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Properties/ArbPropertyManager.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/TypeConverter.h"
#include "Render/Shape/PLPathData.h"
#include "Render/Text/TextDocument.h"

namespace Tolvane::Core {

namespace {

// The first n elements of an array of numbers, as floats; false for another shape.
bool readFloats(const JsonValue& json, float* out, rapidjson::SizeType n) {
    // Extra elements are ignored, so a longer array still passes. On a non-number part-way
    // through, out already holds the earlier elements, so the caller must discard it when the
    // result is false.
    if (!json.IsArray() || json.Size() < n) return false;
    for (rapidjson::SizeType i = 0; i < n; ++i) {
        if (!json[i].IsNumber()) return false;
        out[i] = JsonReader::ClampToFloat(json[i].GetDouble());
    }
    return true;
}

int integerPart(double value) { return JsonReader::ClampToInt32(value); }

// A number stream's value after the conversion its match name asks for.
double convertNumber(double value, const std::string& matchName) {
    if (matchName == "ADBE Vector Blend Mode") {
        int code = integerPart(value);
        // The table is indexed directly, so the range must be tested first. Code 5 gives blend
        // mode 15, while -1 and 30 both fall back to 0.
        if (code < 0 || code >= TypeConverter::AE_Shape_Blend_Modes_Count)
            return 0.0;  // outside the table: Normal
        return TypeConverter::AE_Shape_Blend_Modes[code];
    }
    if (matchName == "ADBE Vector Shape Direction") return integerPart(value) == 3 ? 2.0 : 1.0;
    if (matchName == "dropShadow/mode2" || matchName == "solidFill/mode2" ||
        matchName == "frameFX/mode2") {
        return TypeConverter::ConvertLayerStyleBlendMode(integerPart(value));
    }
    if (matchName == "ADBE Text Character Blend Mode")
        return TypeConverter::ConvertTextBlendMode(integerPart(value));
    // Blur amounts are scaled while loading, so the stored value differs from the one in the
    // description: 10 becomes 3.3 for the Gaussian names and 5 for the fast blur.
    if (matchName == "ADBE Gaussian Blur 2-0001" || matchName == "ADBE Gaussian Blur-0001")
        return value * 0.33;
    if (matchName == "ADBE Fast Blur-0001") return value * 0.5;
    return value;
}

// Null is returned only for JSON that is not an object; an object without "v" still gives a path
// value, one with no points added.
std::shared_ptr<PropertyValue> loadPath(const JsonValue& json) {
    if (!json.IsObject()) return nullptr;
    const JsonValue* vertices = JsonReader::GetArray(json, "v");
    const JsonValue* ins = JsonReader::GetArray(json, "i");
    const JsonValue* outs = JsonReader::GetArray(json, "o");
    PLPathData path;
    if (vertices) {
        // A missing or short tangent array, or a non-number, counts as a zero tangent.
        auto at = [](const JsonValue* array, rapidjson::SizeType i) {
            return array && i < array->Size() && (*array)[i].IsNumber() ? (*array)[i].GetDouble()
                                                                        : 0.0;
        };
        // Coordinates lie flat as x, y pairs, so an odd number at the end is dropped: 7 numbers
        // give 3 points. The vertex array alone sets the point count, and surplus tangents are
        // ignored.
        const rapidjson::SizeType points = vertices->Size() / 2;
        for (rapidjson::SizeType k = 0; k < points; ++k) {
            path.addPathPoint(Vec2T<double>(at(vertices, 2 * k), at(vertices, 2 * k + 1)),
                              Vec2T<double>(at(ins, 2 * k), at(ins, 2 * k + 1)),
                              Vec2T<double>(at(outs, 2 * k), at(outs, 2 * k + 1)));
        }
    }
    bool closed = false;
    if (JsonReader::GetBool(json, "c", closed) && closed) path.closePath();
    return std::make_shared<PropertyValue>(path);
}

}  // namespace

// An unknown type or a JSON shape that does not fit gives null, so the result must be tested
// before use. The match name matters only for types 0, 7 and 5.
std::shared_ptr<PropertyValue> ZE2_ValueLoader::LoadStreamValue(int type, const JsonValue& json,
                                                                const std::string& matchName) {
    float v[4] = {0, 0, 0, 0};
    double number = 0.0;
    switch (type) {
        case 0:
        case 7: {
            // The match name selects the value object, which then reads the JSON itself. When
            // there is none for that name, the null pointer is returned and the JSON is left
            // unread.
            std::shared_ptr<PropertyValue> value = ArbPropertyManager::Get(matchName);
            if (value) value->fromJson(json);
            return value;
        }
        case 1:
        case 2:
            if (!readFloats(json, v, 3)) return nullptr;
            // Types 1 and 2 read the same three numbers and differ only in the flag passed on;
            // types 3 and 4 do the same with two numbers.
            return std::make_shared<PropertyValue>(Vec3T<float>(v[0], v[1], v[2]), type == 1);
        case 3:
        case 4:
            if (!readFloats(json, v, 2)) return nullptr;
            return std::make_shared<PropertyValue>(Vec2T<float>(v[0], v[1]), type == 3);
        case 5:
            if (!JsonReader::ToDouble(json, number)) return nullptr;
            return std::make_shared<PropertyValue>(convertNumber(number, matchName),
                                                   PropertyValue::kNumber);
        case 6:
            if (!readFloats(json, v, 4)) return nullptr;
            return std::make_shared<PropertyValue>(ColorT<float>(v[0], v[1], v[2], v[3]));
        case 9: {
            std::string text;
            if (JsonReader::ToString(json, text)) return std::make_shared<PropertyValue>(text);
            if (!JsonReader::ToDouble(json, number)) return nullptr;
            // A number standing where text is expected is cut toward zero before it is written
            // out: 12.9 gives "12", while 0, 0.4 and -0.4 all give an empty string.
            const int64_t whole = JsonReader::ClampToInt64(std::trunc(number));
            return std::make_shared<PropertyValue>(whole == 0 ? std::string()
                                                              : std::to_string(whole));
        }
        case 10:
            if (!JsonReader::ToDouble(json, number)) return nullptr;
            return std::make_shared<PropertyValue>(JsonReader::ClampToInt64(std::trunc(number)),
                                                   PropertyValue::kMaskId);
        case 11:
            return loadPath(json);
        case 12:
            return LoadTextDocument(json);
        default:
            return nullptr;
    }
}

std::shared_ptr<PropertyValue> ZE2_ValueLoader::LoadTextDocument(const JsonValue& json) {
    // An empty object counts as no document and gives null, rather than a document made of
    // defaults.
    if (!json.IsObject() || json.MemberCount() == 0) return nullptr;
    TextDocument document;  // its defaults are the ZE2 defaults
    document.fromJson(json);
    return std::make_shared<PropertyValue>(document);
}

namespace {

// Changes the text document of every keyframe of a Source Text stream, or its default value when
// it has no keyframes. Each document is changed on a copy handed back through the stream, which
// marks the change.
template <class Change>
void changeTextDocuments(const std::shared_ptr<KeyframeStream>& stream, Change change) {
    // The value is copied before its type is tested, so changed is overwritten even when the
    // result is false; callers store it only on true. A value without a text document is thereby
    // left as it was in the stream.
    const auto apply = [&](const PropertyValue& value, PropertyValue& changed) {
        changed = value;
        TextDocument* document = changed.payload<TextDocument>();
        if (document == nullptr) return false;
        change(*document);
        return true;
    };
    // One scratch value serves the whole loop; apply assigns it afresh each time, so nothing
    // carries over from one keyframe to the next.
    PropertyValue changed;
    if (stream->keyframeSize() == 0) {
        if (stream->defaultValue() && apply(*stream->defaultValue(), changed)) {
            stream->setDefaultValue(changed);
        }
        return;
    }
    for (const auto& entry : stream->keyframes()) {
        if (entry.second && entry.second->value() && apply(*entry.second->value(), changed)) {
            stream->setKeyframeValue(entry.first, changed);
        }
    }
}

}  // namespace

// Both settings are written even when ui lacks them, so an empty object puts 1000 and false over
// whatever the documents held. A null stream or a ui that is not an object changes nothing.
void ZE2_ValueLoader::loadTextUi(const JsonValue& ui,
                                 const std::shared_ptr<KeyframeStream>& stream) {
    if (!stream || !ui.IsObject()) return;
    uint32_t maxCount = 1000;
    bool adapt = false;
    for (const auto& member : ui.GetObject()) {
        // Passing the length keeps a name with an embedded zero character whole, so it cannot be
        // cut short and match "max" or "adapt". If a name occurs twice, the last usable value
        // wins.
        const std::string name(member.name.GetString(), member.name.GetStringLength());
        int64_t number = 0;
        if (name == "max" && JsonReader::IsInteger(member.value) &&
            JsonReader::ToInt64(member.value, number)) {
            // Clamping comes before the narrowing cast, which would otherwise wrap: -5 gives 0,
            // and 5000000000 gives 4294967295.
            maxCount = static_cast<uint32_t>(std::clamp<int64_t>(number, 0, UINT32_MAX));
        } else if (name == "adapt" && member.value.IsBool()) {
            adapt = member.value.GetBool();
        }
    }
    changeTextDocuments(stream, [&](TextDocument& document) {
        document.maxCount = maxCount;
        document.adaptive = adapt;
        document.standardLineSpace = false;
    });
}

// Unlike loadTextUi, this turns adaptive on and leaves each document's maxCount as it stands.
// Calling it after loadTextUi would override the "adapt" setting read there.
void ZE2_ValueLoader::loadTextDefaults(const std::shared_ptr<KeyframeStream>& stream) {
    if (!stream) return;
    changeTextDocuments(stream, [](TextDocument& document) {
        document.adaptive = true;
        document.standardLineSpace = false;
    });
}

}  // namespace Tolvane::Core
