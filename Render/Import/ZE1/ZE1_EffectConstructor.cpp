/*
 * Builds a render effect from a JSON record and fills its keyframe streams. ConstructEffect
 * creates the effect by name, then has its parameters read by stream name, by parameter index or
 * by a loader found for that name. Parameter records end in LoadStreamData, which sets a default
 * or adds one key per frame; the free ZE1 functions instead share the numbers of each value over a
 * list of streams, in list order. Values that do not fit their type come back empty, and addKey
 * and setDefault drop them, so a bad element leaves the stream as it was.
 */
#include "Render/Import/ZE1/ZE1_EffectConstructor.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Effects/Blur/GaussianBlurEffect.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Import/ZE1/ZE1_EffectLoaders.h"
#include "Render/Import/ZE1/ZE1_FrameData.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"

namespace Tolvane::Core {

namespace {

// A JSON number as a whole number (truncated toward zero, clamped to 32 bits so that counting
// frames on from it never overflows); 0 for anything else.
int64_t wholeNumber(const JsonValue* value) {
    double number = 0.0;
    if (value == nullptr || !JsonReader::ToDouble(*value, number)) return 0;
    return JsonReader::ClampToInt32(std::trunc(number));
}

// A missing member reads as 0, just like one that is not a number; LoadStreamData relies on this
// to ignore records without "frames".
int64_t wholeMember(const JsonValue& object, const char* key) {
    return wholeNumber(JsonReader::Find(object, key));
}

// The first count numbers of an array; false when it holds fewer or one is not a number.
bool numbers(const JsonValue& value, rapidjson::SizeType first, rapidjson::SizeType count,
             float* out) {
    // Size() < first is tested before the subtraction because the sizes are unsigned: with 2
    // elements and first 3, 2 - 3 would wrap to a huge count and pass. On a later failure out may
    // be partly filled, so callers must drop it.
    if (!value.IsArray() || value.Size() < first || value.Size() - first < count) return false;
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        if (!JsonReader::ToFloat(value[first + i], out[i])) return false;
    }
    return true;
}

// How many flat elements a value of the code takes.
rapidjson::SizeType flatWidth(int type) {
    switch (type) {
        case PropertyValue::kSpatial3D:
        case PropertyValue::kVector3D:
            return 3;
        case PropertyValue::kSpatial2D:
        case PropertyValue::kVector2D:
            return 2;
        case PropertyValue::kColor:
            return 4;
        case PropertyValue::kNumber:
        case PropertyValue::kLayerId:
        case PropertyValue::kMaskId:
        case PropertyValue::kString:
            return 1;
        default:
            // An unlisted code, such as the kNoData of a null stream, takes no elements, so the
            // cursor stays in place for the streams that follow.
            return 0;
    }
}

// The caller must have filled v with flatWidth(type) floats. The flag passed with 2D and 3D
// vectors keeps spatial values apart from plain ones of the same width; types that are not vectors
// or colours give an empty value.
PropertyValue vectorValue(int type, const float* v) {
    switch (type) {
        case PropertyValue::kSpatial3D:
        case PropertyValue::kVector3D:
            return PropertyValue(Vec3T<float>(v[0], v[1], v[2]), type == PropertyValue::kSpatial3D);
        case PropertyValue::kSpatial2D:
        case PropertyValue::kVector2D:
            return PropertyValue(Vec2T<float>(v[0], v[1]), type == PropertyValue::kSpatial2D);
        case PropertyValue::kColor:
            return PropertyValue(ColorT<float>(v[0], v[1], v[2], v[3]));
        default:
            return PropertyValue();
    }
}

int streamType(const std::shared_ptr<KeyframeStream>& stream) {
    return stream ? stream->valueType() : PropertyValue::kNoData;
}

// Interpolation is asked for per stream, so one shared value can be keyed differently on each. A
// null stream or an empty value adds no key.
void addKey(const std::shared_ptr<KeyframeStream>& stream, const Config* config, int64_t ms,
            const PropertyValue& value) {
    if (!stream || value.type() == PropertyValue::kNoData) return;
    stream->addKeyframe(ms, value, ZE1_FrameData::Interpolation(config, stream.get()));
}

void setDefault(const std::shared_ptr<KeyframeStream>& stream, const PropertyValue& value) {
    if (!stream || value.type() == PropertyValue::kNoData) return;
    stream->setDefaultValue(value);
}

// Hands every stream its value from the array in turn (or the first stream the whole value).
template <class Apply>
void shareOut(const ZE1StreamList& streams, const JsonValue& value, const Apply& apply) {
    if (streams.empty()) return;
    // A single value goes to the first stream alone; the others are left untouched.
    if (!value.IsArray()) {
        apply(streams.front(),
              ZE1_EffectConstructor::LoadStreamValue(streamType(streams.front()), value));
        return;
    }
    // Each stream takes as many numbers as its type needs. With a 2D stream followed by a number
    // stream, [1, 2, 5] gives (1, 2) to the first and 5 to the second. Streams beyond the end of
    // the array get no call, and surplus numbers are ignored.
    ZE1ValueCursor cursor{&value, 0};
    for (const auto& stream : streams) {
        if (cursor.atEnd()) break;
        apply(stream, ZE1LoadStreamValue(streamType(stream), cursor));
    }
}

// The parameter records of "data": the array itself or the array of the data file it names.
template <class Each>
void forEachRecord(const Config* config, const JsonValue& record, const Each& each) {
    const JsonValue* data = JsonReader::Find(record, "data");
    if (data == nullptr) return;
    if (data->IsArray()) {
        for (const JsonValue& element : data->GetArray()) each(element);
        return;
    }
    std::string name;
    // Owns the elements handed to the callback, so a callback must not keep references to them
    // after it returns.
    JsonDocument doc;
    if (!JsonReader::ToString(*data, name) || !ZE1_FrameData::Load(config, name, doc) ||
        !doc.IsArray()) {
        return;
    }
    for (const JsonValue& element : doc.GetArray()) each(element);
}

// Two digits at least, after a fixed "-00": index 3 ends in "-0003", 12 in "-0012" and 123 in
// "-00123".
std::string paramIndexName(const std::string& matchName, int64_t index) {
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%02lld", static_cast<long long>(index));
    return matchName + "-00" + digits;
}

}  // namespace

// Returns null only when the record has no name or the name cannot be created. Unreadable
// parameters do not fail the call; the effect then comes back without them.
RenderEffect* ZE1_EffectConstructor::ConstructEffect(RenderLayer* layer, const Config* config,
                                                     const JsonValue& record) {
    std::string name;
    if (!JsonReader::GetString(record, "name", name)) return nullptr;
    RenderEffect* effect = RenderEffectManager::createEffect(name, layer);
    if (effect == nullptr) {
        ZELogWarn("Unsupported effect: '%s'", name.c_str());
        return nullptr;
    }
    float size[2];
    const JsonValue* original = JsonReader::Find(record, "original_size");
    if (original != nullptr && numbers(*original, 0, 2, size)) {
        effect->setOriginalDataRatio(Vec2i(static_cast<int>(JsonReader::ClampToInt32(size[0])),
                                           static_cast<int>(JsonReader::ClampToInt32(size[1]))));
    }
    // These two are read by index even when the record carries a "define_version", which is why
    // the test comes before that member is looked at.
    const bool byIndex = name == "ZE_Simple_Box" || name == "ZE_Super_Pattern";
    float version = 0.0f;
    // A readable version selects lookup by stream name and returns early, so a loader registered
    // for the name is not consulted.
    if (!byIndex && JsonReader::GetFloat(record, "define_version", version)) {
        effect->setDefineVersion(version);
        LoadGenerateEffect(effect, config, record);
        return effect;
    }
    if (byIndex) {
        LoadGenericEffect(effect, config, record);
    } else if (ZE1EffectLoader loader = ZE1FindEffectLoader(name)) {
        // An effect with neither a version nor a loader is still returned, with none of its
        // parameters read.
        loader(effect, config, record);
    }
    return effect;
}

// Fills just the one stream whose match name ends in "-0001". The cast gives null for a null
// effect as well as for another effect type, so both end here without a change.
void ZE1_EffectConstructor::LoadGaussianBlurEffect(RenderEffect* effect, const Config* config,
                                                   const JsonValue& record) {
    auto* blur = dynamic_cast<GaussianBlurEffect*>(effect);
    if (blur == nullptr) return;
    std::shared_ptr<KeyframeStream> scale = blur->streamGroup()->getKeyframeStreamByMatchName(
        std::string(GaussianBlurEffect::kMatchName) + "-0001");
    if (!scale) return;
    ZE1LoadDataFileFromDataKey(blur, ZE1StreamList{scale}, config, record);
}

void ZE1_EffectConstructor::LoadGenerateEffect(RenderEffect* effect, const Config* config,
                                               const JsonValue& record) {
    if (effect == nullptr) return;
    forEachRecord(config, record, [&](const JsonValue& parameter) {
        std::string name;
        if (!JsonReader::GetString(parameter, "name", name) || name.empty()) return;
        // Records are handled one by one: a name the effect does not have is skipped and the rest
        // still load.
        std::shared_ptr<KeyframeStream> stream =
            effect->streamGroup()->getKeyframeStreamByName(name);
        if (stream) LoadStreamData(effect, config, stream, parameter);
    });
}

void ZE1_EffectConstructor::LoadGenericEffect(RenderEffect* effect, const Config* config,
                                              const JsonValue& record) {
    if (effect == nullptr) return;
    forEachRecord(config, record, [&](const JsonValue& parameter) {
        if (!parameter.IsObject()) return;
        int64_t index = 0;
        const JsonValue* indexValue = JsonReader::Find(parameter, "param_index");
        // A missing or non-integer index counts as 0, so such a record goes to the stream ending
        // in "-0000" if the effect has one.
        if (indexValue == nullptr || !JsonReader::IsInteger(*indexValue) ||
            !JsonReader::ToInt64(*indexValue, index)) {
            index = 0;
        }
        std::shared_ptr<KeyframeStream> stream =
            effect->streamGroup()->getKeyframeStreamByMatchName(
                paramIndexName(effect->matchName(), index));
        if (stream) LoadStreamData(effect, config, stream, parameter);
    });
}

// "frames" decides how "value" is read: 0 or missing loads nothing, 1 takes the whole value as the
// stream's default, and more takes an array with one value per frame. The value type comes from
// the record, not from the stream as in the list functions.
void ZE1_EffectConstructor::LoadStreamData(RenderEffect* effect, const Config* config,
                                           const std::shared_ptr<KeyframeStream>& stream,
                                           const JsonValue& record) {
    if (!stream || !record.IsObject()) return;
    const JsonValue* value = JsonReader::Find(record, "value");
    const int64_t frames = wholeMember(record, "frames");
    if (value == nullptr || frames == 0) return;
    const int type = static_cast<int>(wholeMember(record, "type"));
    if (frames == 1) {
        setDefault(stream, LoadStreamValue(type, *value));
        return;
    }
    if (frames < 1 || !value->IsArray()) return;
    const RenderLayer* layer = effect != nullptr ? RenderLayer::parentLayerOf(*effect) : nullptr;
    const double fps = ZE1_FrameData::ParentFrameRate(layer);
    const int64_t start = wholeMember(record, "start_frame");
    int64_t frame = start;
    // The array's length sets the number of steps, not "frames". With "start_frame" 10 and three
    // elements the keys fall on frames 10, 11 and 12, which FrameMs turns into milliseconds.
    for (const JsonValue& element : value->GetArray()) {
        addKey(stream, config, ZE1_FrameData::FrameMs(layer, frame, fps),
               LoadStreamValue(type, element));
        // Counted even when the element was unreadable and gave no key, so later keys keep their
        // times.
        ++frame;
    }
}

// Reads one whole value. Vectors and colours need an array with at least their width in numbers;
// further elements are ignored.
PropertyValue ZE1_EffectConstructor::LoadStreamValue(int type, const JsonValue& value) {
    float v[4];
    switch (type) {
        case PropertyValue::kSpatial3D:
        case PropertyValue::kVector3D:
        case PropertyValue::kSpatial2D:
        case PropertyValue::kVector2D:
        case PropertyValue::kColor:
            if (!numbers(value, 0, flatWidth(type), v)) return PropertyValue();
            return vectorValue(type, v);
        case PropertyValue::kNumber: {
            double number = 0.0;
            if (!JsonReader::ToDouble(value, number)) return PropertyValue();
            return PropertyValue(number, PropertyValue::kNumber);
        }
        // A layer can be named by number or by text: what reads as a number becomes an integer id,
        // and other text is kept as it is.
        case PropertyValue::kLayerId: {
            double number = 0.0;
            std::string text;
            if (JsonReader::ToDouble(value, number)) {
                // Clamped before the cast, since casting a double outside the 64-bit range is
                // undefined in C++.
                return PropertyValue(static_cast<int64_t>(JsonReader::ClampToInt64(number)),
                                     PropertyValue::kLayerId);
            }
            if (JsonReader::ToString(value, text)) return PropertyValue(text);
            return PropertyValue();
        }
        case PropertyValue::kMaskId: {
            double number = 0.0;
            if (!JsonReader::ToDouble(value, number)) return PropertyValue();
            return PropertyValue(static_cast<int64_t>(JsonReader::ClampToInt64(number)),
                                 PropertyValue::kMaskId);
        }
        default:
            return PropertyValue();
    }
}

// Takes the next value for one stream from a flat array shared by several, and moves the cursor
// past it.
PropertyValue ZE1LoadStreamValue(int type, ZE1ValueCursor& cursor) {
    const rapidjson::SizeType width = flatWidth(type);
    if (width == 0 || cursor.atEnd()) return PropertyValue();
    // Too few numbers are left, so the cursor jumps to the end and shareOut stops. For a 3D and
    // then a 2D stream, [1, 2, 3, 4] fills the first; the lone 4 is dropped rather than passed to
    // a later, narrower stream.
    if (cursor.remaining() < width) {
        cursor.index = cursor.array->Size();
        return PropertyValue();
    }
    const JsonValue& array = *cursor.array;
    const rapidjson::SizeType first = cursor.index;
    // Advanced before the elements are read, so an unreadable value costs only its own stream and
    // the next ones stay aligned.
    cursor.index += width;
    float v[4];
    switch (type) {
        case PropertyValue::kNumber:
        case PropertyValue::kMaskId:
            return ZE1_EffectConstructor::LoadStreamValue(type, array[first]);
        case PropertyValue::kLayerId: {
            double number = 0.0;
            if (JsonReader::ToDouble(array[first], number)) {
                return PropertyValue(static_cast<int64_t>(JsonReader::ClampToInt64(number)),
                                     PropertyValue::kLayerId);
            }
            std::string text;
            // An element that is neither a number nor a string gives an empty text here, not an
            // empty value, so it is still handed on as a layer reference.
            if (array[first].IsString()) JsonReader::ToString(array[first], text);
            return PropertyValue(text);
        }
        case PropertyValue::kString: {
            std::string text;
            if (!JsonReader::ToString(array[first], text)) return PropertyValue();
            return PropertyValue(text);
        }
        // Only vectors and colours arrive here; codes without a width have already returned.
        default:
            if (!numbers(array, first, width, v)) return PropertyValue();
            return vectorValue(type, v);
    }
}

void ZE1SetStreamsFromValue(const ZE1StreamList& streams, const Config* config,
                            const JsonValue& value, int64_t ms) {
    shareOut(streams, value,
             [&](const std::shared_ptr<KeyframeStream>& stream, const PropertyValue& v) {
                 addKey(stream, config, ms, v);
             });
}

void ZE1SetStreamsDefaultFromValue(const ZE1StreamList& streams, const JsonValue& value) {
    shareOut(streams, value,
             [](const std::shared_ptr<KeyframeStream>& stream, const PropertyValue& v) {
                 setDefault(stream, v);
             });
}

// A string names a data file whose array holds one element per frame, starting at frame 0.
// Anything else is the value itself and becomes the default, with no keys added. If the file
// cannot be loaded or is not an array, the streams stay unchanged.
void ZE1LoadDataFile(RenderEffect* effect, const ZE1StreamList& streams, const Config* config,
                     const JsonValue& value) {
    if (!value.IsString()) {
        ZE1SetStreamsDefaultFromValue(streams, value);
        return;
    }
    std::string name;
    JsonDocument doc;
    if (!JsonReader::ToString(value, name) || !ZE1_FrameData::Load(config, name, doc) ||
        !doc.IsArray()) {
        return;
    }
    const RenderLayer* layer = effect != nullptr ? RenderLayer::parentLayerOf(*effect) : nullptr;
    ZE1AddKeyFrames(streams, config, doc, 0, ZE1_FrameData::ParentFrameRate(layer), layer);
}

void ZE1LoadDataFileFromDataKey(RenderEffect* effect, const ZE1StreamList& streams,
                                const Config* config, const JsonValue& record) {
    const JsonValue* data = JsonReader::Find(record, "data");
    if (effect == nullptr || data == nullptr) return;
    ZE1LoadDataFile(effect, streams, config, *data);
}

// Each element holds the values of all streams at one frame. With first 5, two number streams and
// [[1, 2], [3, 4]], frame 5 gets 1 and 2, and frame 6 gets 3 and 4.
void ZE1AddKeyFrames(const ZE1StreamList& streams, const Config* config, const JsonValue& array,
                     int64_t first, double fps, const RenderLayer* layer) {
    if (!array.IsArray()) return;
    int64_t frame = first;
    for (const JsonValue& element : array.GetArray()) {
        ZE1SetStreamsFromValue(streams, config, element, ZE1_FrameData::FrameMs(layer, frame, fps));
        ++frame;
    }
}

// Accepts three shapes of "value": a single value keyed at "index", an array of values for
// consecutive frames from "index" on, or an array of objects that each have their own "index" and
// "value".
void ZE1LoadIndexObject(const ZE1StreamList& streams, const Config* config, const JsonValue& object,
                        double fps, const RenderLayer* layer, bool clearFirst) {
    // Clearing comes before "value" is checked, so an object without one leaves the streams with
    // no keys.
    if (clearFirst) {
        for (const auto& stream : streams) {
            if (stream) stream->clearKeyframes();
        }
    }
    const int64_t index = wholeMember(object, "index");
    const JsonValue* value = JsonReader::Find(object, "value");
    if (value == nullptr) return;
    if (!value->IsArray()) {
        ZE1SetStreamsFromValue(streams, config, *value, ZE1_FrameData::FrameMs(layer, index, fps));
        return;
    }
    // Must precede the access to element 0, which an empty array does not have.
    if (value->Empty()) return;
    // The first element decides for the whole array. The outer index is not added to the inner
    // ones.
    if ((*value)[0].IsObject()) {
        for (const JsonValue& element : value->GetArray()) {
            // Passes false for clearFirst, or each element would wipe the keys of those before it.
            ZE1LoadIndexObject(streams, config, element, fps, layer, false);
        }
        return;
    }
    // For example, index 4 with the value [7, 8] sets 7 at frame 4 and 8 at frame 5.
    ZE1AddKeyFrames(streams, config, *value, index, fps, layer);
}

}  // namespace Tolvane::Core
