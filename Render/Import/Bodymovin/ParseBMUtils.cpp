/*
 * Turns JSON numbers, arrays, easing handles and path objects into typed engine values and loads
 * them into keyframe streams. BMReadNumber sits at the bottom: the other readers take their
 * numbers through it, so non-finite ones are dropped in one place. BMSetStreamValue and
 * BMParsePoint are the two functions that write streams. Both judge by the shape of "k" whether it
 * is one static value or a list of keys, and pass a list to BMKeyWriter with a callback that reads
 * a single key's value. No state is kept between calls.
 */
#include "Render/Import/Bodymovin/ParseBMUtils.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Import/Bodymovin/BMKeyWriter.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLPathData.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

// A number, or the first number of an array (the per-dimension form of easing handles).
bool readFirstNumber(const JsonValue& value, double& out) {
    // The Empty test must come first, since value[0] may only be taken from an array with an
    // element.
    if (value.IsArray()) return !value.Empty() && BMReadNumber(value[0], out);
    return BMReadNumber(value, out);
}

float toFloat(double value) { return JsonReader::ClampToFloat(value); }

// Looks a number up in the table by its whole part, so 5.7 reads modes[5]. The negated comparison
// also catches NaN, which would otherwise reach the cast to int. Without a table the number passes
// through unchanged, which is how ordinary number streams use this.
double throughTable(double number, const BMBlendTable& table) {
    if (table.modes == nullptr || !(number >= 0.0) || number >= table.length) return number;
    return static_cast<double>(table.modes[static_cast<int>(number)]);
}

// The leading numbers of an array, at most four; the count read.
int readNumbers(const JsonValue& array, double (&numbers)[4]) {
    // Callers must have checked that the value is an array. Reading stops at the first element
    // that is not a finite number, so [1, 2, "x", 4] gives a count of 2 and the later slots keep
    // the values the caller put there.
    int count = 0;
    for (rapidjson::SizeType i = 0; i < array.Size() && count < 4; ++i) {
        if (!BMReadNumber(array[i], numbers[count])) break;
        ++count;
    }
    return count;
}

}  // namespace

bool BMReadNumber(const JsonValue& value, double& out) {
    double number = 0.0;
    // The result goes through a local and reaches out only after each test has passed; readNumbers
    // relies on this to keep the caller's preset value in the slot where it stops.
    if (!value.IsNumber() || !JsonReader::ToDouble(value, number) || !std::isfinite(number)) {
        return false;
    }
    out = number;
    return true;
}

bool BMSetColor(const JsonValue& array, ColorT<float>& out) {
    if (!array.IsArray()) return false;
    double n[4] = {1.0, 1.0, 1.0, 1.0};
    const int count = readNumbers(array, n);
    if (count < 3) return false;
    out = ColorT<float>(toFloat(n[0]), toFloat(n[1]), toFloat(n[2]),
                        count >= 4 ? toFloat(n[3]) : 1.0f);
    return true;
}

bool BMSetVec2(const JsonValue& array, Vec2T<double>& out) {
    if (!array.IsArray()) return false;
    double n[4] = {0.0, 0.0, 0.0, 0.0};
    if (readNumbers(array, n) < 2) return false;
    out = Vec2T<double>(n[0], n[1]);
    return true;
}

bool BMSetVec3(const JsonValue& array, Vec3T<float>& out) {
    if (!array.IsArray()) return false;
    double n[4] = {0.0, 0.0, 0.0, 0.0};
    const int count = readNumbers(array, n);
    // Two numbers are enough: [5, 8] gives (5, 8, 0), because the unread third slot still holds
    // its preset 0.
    if (count < 2) return false;
    out = Vec3T<float>(toFloat(n[0]), toFloat(n[1]), toFloat(n[2]));
    return true;
}

// Each axis is written on its own. With only "x" present the result is true and out.y keeps what
// it held before the call.
bool BMSetVec2Dic(const JsonValue& object, Vec2T<float>& out) {
    if (!object.IsObject()) return false;
    double x = 0.0;
    double y = 0.0;
    bool read = false;
    if (const JsonValue* member = JsonReader::Find(object, "x")) {
        if (readFirstNumber(*member, x)) {
            out.x = toFloat(x);
            read = true;
        }
    }
    if (const JsonValue* member = JsonReader::Find(object, "y")) {
        if (readFirstNumber(*member, y)) {
            out.y = toFloat(y);
            read = true;
        }
    }
    return read;
}

// Members may come in any order, and ones that are absent or unreadable leave the key's field as
// it was. The hasIn and hasOut flags record which handles were really read, so a default handle
// can be told from a given one.
void BMParseKeyframe(const JsonValue& object, BMKeyframe& key) {
    if (!object.IsObject()) return;
    for (const auto& member : object.GetObject()) {
        const std::string name = JsonReader::Name(member);
        const JsonValue& value = member.value;
        double number = 0.0;
        if (name == "t") {
            if (BMReadNumber(value, number)) key.time = number;
        } else if (name == "h") {
            if (BMReadNumber(value, number)) key.hold = JsonReader::ClampToInt32(number) > 0;
        } else if (name == "i") {
            if (BMSetVec2Dic(value, key.in)) key.hasIn = true;
        } else if (name == "o") {
            if (BMSetVec2Dic(value, key.out)) key.hasOut = true;
        } else if (name == "to") {
            // "to" and "ti" share one flag, so a single readable tangent marks the key as spatial
            // and the other stays at its initial value.
            if (BMSetVec3(value, key.spatialOut)) key.spatial = true;
        } else if (name == "ti") {
            if (BMSetVec3(value, key.spatialIn)) key.spatial = true;
        }
    }
}

bool BMSetProperty(const JsonValue& json, PropertyValue& out, int valueType,
                   const PropertyValue* streamDefault, const BMBlendTable& table) {
    double n[4] = {0.0, 0.0, 0.0, 0.0};
    int count = 0;
    // A bare number counts as one component. That suits a number stream, but a vector stream
    // refuses it: 50 on a 2D stream returns false and does not become (50, 50).
    if (BMReadNumber(json, n[0])) {
        count = 1;
    } else if (json.IsArray()) {
        count = readNumbers(json, n);
    }
    if (count == 0) return false;
    switch (valueType) {
        case PropertyValue::kColor:
            if (count < 3) return false;
            out = PropertyValue(ColorT<float>(toFloat(n[0]), toFloat(n[1]), toFloat(n[2]),
                                              count >= 4 ? toFloat(n[3]) : 1.0f));
            return true;
        case PropertyValue::kSpatial3D:
        case PropertyValue::kVector3D: {
            if (count < 2) return false;
            // A two-number value keeps the stream's third component.
            const float z = count >= 3                 ? toFloat(n[2])
                            : streamDefault != nullptr ? streamDefault->vec3().z
                                                       : 0.0f;
            out = PropertyValue(Vec3T<float>(toFloat(n[0]), toFloat(n[1]), z),
                                valueType == PropertyValue::kSpatial3D);
            return true;
        }
        case PropertyValue::kSpatial2D:
        case PropertyValue::kVector2D:
            // Numbers past the second are dropped, so [10, 20, 0] on a 2D stream becomes (10, 20).
            if (count < 2) return false;
            out = PropertyValue(Vec2T<float>(toFloat(n[0]), toFloat(n[1])),
                                valueType == PropertyValue::kSpatial2D);
            return true;
        case PropertyValue::kNumber:
            // Only the first number is used, so 3 and [3] read the same. The blend table applies
            // to single numbers and never to vector or colour components.
            out = PropertyValue(throughTable(n[0], table), PropertyValue::kNumber);
            return true;
        default:
            break;
    }
    // A stream of another type: the value's own shape.
    switch (count) {
        case 1:
            out = PropertyValue(throughTable(n[0], table), PropertyValue::kNumber);
            return true;
        case 2:
            out = PropertyValue(Vec2T<float>(toFloat(n[0]), toFloat(n[1])), false);
            return true;
        case 3:
            out = PropertyValue(Vec3T<float>(toFloat(n[0]), toFloat(n[1]), toFloat(n[2])), false);
            return true;
        default:
            // The count is 4 here: 0 returned earlier, and readNumbers stops at four.
            out = PropertyValue(
                ColorT<float>(toFloat(n[0]), toFloat(n[1]), toFloat(n[2]), toFloat(n[3])));
            return true;
    }
}

namespace {

// A number "k" on a string stream (effect layer references): the integer's text, "" for 0.
bool stringValue(const JsonValue& json, PropertyValue& out) {
    double number = 0.0;
    if (!readFirstNumber(json, number)) return false;
    const int32_t id = JsonReader::ClampToInt32(number);
    out = PropertyValue(id == 0 ? std::string() : std::to_string(id));
    return true;
}

}  // namespace

void BMSetStreamValue(const JsonValue& property, const std::shared_ptr<KeyframeStream>& stream,
                      RenderLayer* layer, const BMBlendTable& table) {
    if (!stream || !property.IsObject()) return;
    // The stream is enabled before "k" is looked up, so a property object without a usable value
    // still switches it on with its existing default.
    stream->setEnable(true);
    const JsonValue* k = JsonReader::Find(property, "k");
    if (k == nullptr) return;
    const int type = stream->valueType();
    const PropertyValue* streamDefault = stream->defaultValue().get();
    auto read = [&](const JsonValue& json, PropertyValue& out) {
        // A string stream needs its own reader, because BMSetProperty has no string case and would
        // produce a number instead.
        if (type == PropertyValue::kString) return stringValue(json, out);
        return BMSetProperty(json, out, type, streamDefault, table);
    };
    // An array counts as a key list only when its first element is an object. So 40 and [10, 20]
    // are static values, while [{"t": 0, ...}] is a list of keys. An empty array is tried as a
    // static value, fails to read and leaves the default alone.
    if (!k->IsArray() || k->Empty() || !(*k)[0].IsObject()) {
        PropertyValue value;
        if (read(*k, value)) stream->setDefaultValue(value);
        return;
    }
    // Allocates a separate value for each key, and leaves the key's pointer untouched when its
    // JSON cannot be read.
    auto valueOf = [&](const JsonValue& json, std::shared_ptr<PropertyValue>& out) {
        PropertyValue value;
        if (!read(json, value)) return false;
        out = std::make_shared<PropertyValue>(value);
        return true;
    };
    BMKeyWriter writer(stream, layer);
    writer.read(*k, valueOf);
    writer.write();
}

bool BMParsePathData(PLPathData& data, const JsonValue& value) {
    const JsonValue* in = JsonReader::GetArray(value, "i");
    if (in == nullptr) {
        ZELogError("BMParse: error inTangent");
        return false;
    }
    const JsonValue* out = JsonReader::GetArray(value, "o");
    if (out == nullptr) {
        ZELogError("BMParse: error outTangent");
        return false;
    }
    const JsonValue* vertices = JsonReader::GetArray(value, "v");
    if (vertices == nullptr) {
        ZELogError("BMParse: error vertex");
        return false;
    }
    const rapidjson::SizeType n = vertices->Size();
    // The three arrays are walked by one index below, so a shorter tangent array would be read
    // past its end.
    if (in->Size() != n || out->Size() != n) {
        ZELogError("BMParse: error point size");
        return false;
    }
    // Clearing waits until the arrays have been checked, so a failed call leaves data as the
    // caller passed it.
    data.clear();
    data.closed = false;
    // Each vertex keeps its tangents relative to it; the closing segment of a closed path runs
    // from the last vertex's out tangent to the first vertex's in tangent. A path without
    // vertices is empty, closed or not.
    if (n == 0) return true;
    // An unreadable point becomes (0, 0) and is not skipped, which keeps vertices and tangents
    // paired by index.
    auto point = [](const JsonValue& array, rapidjson::SizeType i) {
        Vec2T<double> p(0.0, 0.0);
        BMSetVec2(array[i], p);
        return p;
    };
    data.points.reserve(n);
    for (rapidjson::SizeType i = 0; i < n; ++i) {
        data.addPathPoint(point(*vertices, i), point(*in, i), point(*out, i));
    }
    bool closed = false;
    if (JsonReader::GetBool(value, "c", closed) && closed) data.closePath();
    return true;
}

void BMParsePoint(const std::shared_ptr<PLPath>& path, const JsonValue& property,
                  RenderLayer* layer) {
    if (!path || !property.IsObject()) return;
    const std::shared_ptr<KeyframeStream>& stream = path->pathStream();
    if (!stream) return;
    const JsonValue* k = JsonReader::Find(property, "k");
    if (k == nullptr) return;
    if (k->IsObject()) {
        PLPathData data;
        // A static shape that cannot be read still replaces the stream's default, with an empty
        // path.
        if (!BMParsePathData(data, *k)) data.clear();
        stream->setDefaultValue(PropertyValue(data));
        return;
    }
    if (!k->IsArray()) return;
    // Keyed paths give their shape as a one-element array.
    auto valueOf = [](const JsonValue& json, std::shared_ptr<PropertyValue>& out) {
        const JsonValue* shape = &json;
        if (json.IsArray()) {
            // Unlike the static case above, an unreadable shape here reports failure to the writer
            // and supplies no empty path.
            if (json.Empty()) return false;
            shape = &json[0];
        }
        PLPathData data;
        if (!shape->IsObject() || !BMParsePathData(data, *shape)) return false;
        out = std::make_shared<PropertyValue>(data);
        return true;
    };
    BMKeyWriter writer(stream, layer);
    writer.read(*k, valueOf);
    writer.write();
}

}  // namespace Tolvane::Core
