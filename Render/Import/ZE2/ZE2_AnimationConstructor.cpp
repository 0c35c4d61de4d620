/*
 * Turns JSON key arrays into keyframes on the streams of an already built layer tree, and marker
 * comments into a record on the layer. An overlay entry is resolved in stages, from path text to
 * composition, layer and stream, and a stage that finds nothing drops that entry alone. Marker
 * keys branch off while the path is being walked and go to the layer instead of a stream. Keys are
 * applied as they are read and nothing is rolled back, so earlier keys stay when a later one is
 * refused.
 */
#include "Render/Import/ZE2/ZE2_AnimationConstructor.h"

#include <cmath>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/ZE2_ValueLoader.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TemplateStreamPathData.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/LayerTimeExtendData.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

// Interpolator kinds of keyframes.
constexpr int kHold = 0;
constexpr int kLinear = 1;

// Keys farther than this from zero (about 31,000 years) are refused.
constexpr double kMaxKeyMilliseconds = 1e15;

// The caller checks that the array holds at least n elements, since the indexing here does not.
// After a failure out may be partly filled, so callers must discard it.
bool readNumbers(const JsonValue& array, float* out, rapidjson::SizeType n) {
    for (rapidjson::SizeType i = 0; i < n; ++i) {
        double value = 0.0;
        if (!JsonReader::ToDouble(array[i], value) || !std::isfinite(value)) return false;
        // A finite double can still lie outside the range of float, 1e300 for instance, hence the
        // clamp after the finite check.
        out[i] = JsonReader::ClampToFloat(value);
    }
    return true;
}

// Tangents attach by time, so the key at ms must already be in the stream. The first half of "s"
// is the first tangent and the second half the other: [1, 2, 3, 4] gives (1, 2, 0) and (3, 4, 0).
// Arrays of fewer than four or of exactly five elements set nothing, and elements past the sixth
// are ignored.
void setSpatialTangents(KeyframeStream& stream, int64_t ms, const JsonValue& key) {
    const JsonValue* s = JsonReader::GetArray(key, "s");
    if (s == nullptr) return;
    float v[6] = {0, 0, 0, 0, 0, 0};
    const rapidjson::SizeType size = s->Size();
    if (size == 4) {
        if (!readNumbers(*s, v, 4)) return;
        stream.setKeyframeSpatialTangent(ms, Vec3T<float>(v[0], v[1], 0.0f),
                                         Vec3T<float>(v[2], v[3], 0.0f));
    } else if (size >= 6) {
        if (!readNumbers(*s, v, 6)) return;
        stream.setKeyframeSpatialTangent(ms, Vec3T<float>(v[0], v[1], v[2]),
                                         Vec3T<float>(v[3], v[4], v[5]));
    }
}

// Marker comments and what they set.
enum class MarkerCommand { kNone, kIn, kOut, kMode, kSeparation };

// Compares the whole comment exactly. mode is written only when kMode is returned, so a mode found
// by an earlier marker survives the other commands and unknown comments.
MarkerCommand markerCommand(const std::string& comment, int32_t& mode) {
    if (comment == "$$ze_in_stretch$$") return MarkerCommand::kIn;
    if (comment == "$$ze_out_stretch$$") return MarkerCommand::kOut;
    if (comment == "$$ze_separation$$") return MarkerCommand::kSeparation;
    if (comment == "$$ze_stretch$$")
        mode = LayerTimeExtendData::kModeFit;
    else if (comment == "$$ze_timeloop$$")
        mode = LayerTimeExtendData::kModeLoop;
    else if (comment == "$$ze_oneshot$$")
        mode = LayerTimeExtendData::kModePlayOnce;
    else if (comment == "$$ze_custom$$")
        mode = LayerTimeExtendData::kModeNone;
    else
        return MarkerCommand::kNone;
    return MarkerCommand::kMode;
}

constexpr const char* kMarker = "ADBE Marker";

// Applies one overlay entry; false when it leads nowhere.
bool applyEntry(RenderManager* manager, const JsonValue& entry,
                const std::map<int64_t, std::string>& compIdNames, bool hold) {
    std::string pathText;
    const JsonValue* keys = JsonReader::GetArray(entry, "k");
    if (!JsonReader::GetString(entry, "p", pathText) || keys == nullptr) return false;
    const std::shared_ptr<TemplateStreamPathData> path =
        TemplateStreamPathData::CreateStreamPathData(pathText);
    if (!path) return false;
    const auto name = compIdNames.find(path->getCompIdNumber());
    if (name == compIdNames.end()) return false;
    // The manager is itself a composition, so a path may address its own layers as well as those
    // of a composition it holds.
    RenderComp* comp = name->second == manager->name() ? manager : manager->comp(name->second);
    if (comp == nullptr) return false;
    RenderLayer* layer = comp->layer(path->layerId());
    if (layer == nullptr) return false;

    // Descends one level per step: a named group is searched by the step's name, an indexed group
    // by its number. The walk stops at the first keyframe stream even if steps remain, and a path
    // that ends on a group leaves target empty.
    std::shared_ptr<BaseStream> current = layer->streamGroup();
    std::shared_ptr<KeyframeStream> target;
    for (const TemplateStreamPathData::Step& step : path->steps()) {
        std::shared_ptr<BaseStream> next;
        if (current->streamType() == BaseStream::kNamedGroup) {
            auto group = std::static_pointer_cast<NamedGroupStream>(current);
            next = group->stream(step.second);
            // Taken only when the group has no stream of that name. The entry then counts as
            // applied whether or not a record was set.
            if (!next && step.second == kMarker) {
                ZE2_AnimationConstructor::ParseTimeExtendData(layer, *keys);
                return true;
            }
        } else if (current->streamType() == BaseStream::kIndexedGroup) {
            // Checked before the cast, which would turn -1 into a huge index.
            if (step.first < 0) return false;
            next = std::static_pointer_cast<IndexedGroupStream>(current)->stream(
                static_cast<unsigned>(step.first));
        }
        if (!next) return false;
        current = next;
        if (current->streamType() == BaseStream::kKeyframeStream) {
            target = std::static_pointer_cast<KeyframeStream>(current);
            break;
        }
    }
    if (!target) return false;
    // The stream's own value type applies unless the entry carries a type code.
    int32_t type = target->valueType();
    JsonReader::GetInt32(entry, "t", type);
    const std::string matchName =
        path->steps().empty() ? target->matchName() : path->steps().back().second;
    ZE2_AnimationConstructor::AddKeyframes(target, type, *keys, matchName, hold);
    return true;
}

}  // namespace

// Counts entries, not keys: an entry whose stream was found counts even if the stream took none of
// its keys.
int ZE2_AnimationConstructor::ParseAnimation(RenderManager* manager, const JsonValue& entries,
                                             const std::map<int64_t, std::string>& compIdNames,
                                             bool hold) {
    if (manager == nullptr || !entries.IsArray()) return 0;
    int applied = 0;
    for (const JsonValue& entry : entries.GetArray()) {
        if (entry.IsObject() && applyEntry(manager, entry, compIdNames, hold)) ++applied;
    }
    return applied;
}

// For example 1.2345 s gives 1234 ms and -0.0015 s gives -1 ms. ms is left untouched on failure.
bool ZE2_AnimationConstructor::KeyTimeToMilliseconds(const JsonValue& seconds, int64_t& ms) {
    double value = 0.0;
    if (!JsonReader::ToDouble(seconds, value) || !std::isfinite(value)) return false;
    const double milliseconds = std::trunc(value * 1000.0);
    // The multiplication can overflow to infinity for a finite input such as 1e306. The limit also
    // keeps the cast to int64_t within range.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > kMaxKeyMilliseconds) {
        return false;
    }
    ms = static_cast<int64_t>(milliseconds);
    return true;
}

int ZE2_AnimationConstructor::AddKeyframes(const std::shared_ptr<KeyframeStream>& stream, int type,
                                           const JsonValue& keys, const std::string& matchName,
                                           bool hold) {
    if (!stream || !keys.IsArray()) return 0;
    int added = 0;
    for (const JsonValue& key : keys.GetArray()) {
        if (!key.IsObject()) continue;
        const JsonValue* t = JsonReader::Find(key, "t");
        const JsonValue* v = JsonReader::Find(key, "v");
        int32_t interpolation = 0;
        int64_t ms = 0;
        // "i" is required even when hold is set and its value goes unused.
        if (t == nullptr || v == nullptr || !JsonReader::GetInt32(key, "i", interpolation) ||
            !KeyTimeToMilliseconds(*t, ms)) {
            continue;
        }
        const std::shared_ptr<PropertyValue> value =
            ZE2_ValueLoader::LoadStreamValue(type, *v, matchName);
        if (!value) continue;
        if (hold) {
            if (stream->addKeyframe(ms, *value, kHold)) ++added;
            continue;
        }
        bool taken = false;
        const JsonValue* ease = JsonReader::GetArray(key, "e");
        float e[4] = {0, 0, 0, 0};
        // Code 2 needs four finite ease numbers. With a shorter or mistyped array, such as [0.3,
        // 0], the key is still added, but linearly.
        if (interpolation == 2 && ease != nullptr && ease->Size() >= 4 &&
            readNumbers(*ease, e, 4)) {
            taken =
                stream->addKeyframe(ms, *value, Vec2T<float>(e[0], e[1]), Vec2T<float>(e[2], e[3]));
        } else {
            // Code 3 holds; every other code, among them 4 (which names no curve the
            // interpolators know), interpolates linearly.
            taken = stream->addKeyframe(ms, *value, interpolation == 3 ? kHold : kLinear);
        }
        // Without this, the tangents of a refused key could land on another key at the same time.
        if (!taken) continue;
        ++added;
        setSpatialTangents(*stream, ms, key);
    }
    return added;
}

// Folds all markers into one record: the last in, out and mode marker wins, separation stays on
// once seen, and the mode is fit when no marker names one.
bool ZE2_AnimationConstructor::ParseTimeExtendData(RenderLayer* layer, const JsonValue& keys) {
    if (layer == nullptr || !keys.IsArray() || keys.Empty()) return false;
    bool separation = false;
    int32_t mode = LayerTimeExtendData::kModeFit;
    double inTime = 0.0;
    double outTime = 0.0;
    int count = 0;
    for (const JsonValue& key : keys.GetArray()) {
        if (!key.IsObject()) continue;
        const JsonValue* v = JsonReader::GetObject(key, "v");
        std::string comment;
        double markerT = 0.0;
        // The inner "t" must be a number for the marker to count, but the time used is the key's
        // outer "t".
        if (v == nullptr || !JsonReader::GetString(*v, "c", comment) ||
            !JsonReader::GetDouble(*v, "t", markerT)) {
            continue;
        }
        double time = 0.0;
        const JsonValue* t = JsonReader::Find(key, "t");
        // An unusable time becomes 0, which below means not set; the marker itself still counts.
        if (t != nullptr && (!JsonReader::ToDouble(*t, time) || !std::isfinite(time))) time = 0.0;
        switch (markerCommand(comment, mode)) {
            case MarkerCommand::kNone:
                // Continues the loop over the keys, so an unknown comment does not reach the
                // count.
                continue;
            case MarkerCommand::kIn:
                inTime = time;
                break;
            case MarkerCommand::kOut:
                outTime = time;
                break;
            case MarkerCommand::kSeparation:
                separation = true;
                break;
            case MarkerCommand::kMode:
                break;
        }
        ++count;
    }
    if (count == 0) return false;
    const double stretch = layer->stretch();
    if (stretch == 0.0 || !std::isfinite(stretch)) {
        ZELogWarn("Time-extension markers on a layer of stretch 0 are ignored");
        return false;
    }
    // The layer's visible span, with its offset from the layer start and its length divided by the
    // stretch. With start time 2, in point 6, duration 8 and stretch 2, it runs from 2 to 6.
    const double start =
        (layer->layerInPoint().seconds() - layer->layerStartTime().seconds()) / stretch;
    const double end = start + layer->layerDuration().seconds() / stretch;
    // Both bounds are exclusive and 0 stands for no marker, so a marker at time 0 or exactly on an
    // edge has no effect.
    const auto inside = [&](double time) { return time != 0.0 && start < time && time < end; };
    if (!inside(inTime)) inTime = 0.0;
    if (!inside(outTime)) outTime = 0.0;
    // Markers given in reverse order are exchanged, so that head and tail do not overlap.
    if (inTime != 0.0 && outTime != 0.0 && inTime > outTime) std::swap(inTime, outTime);
    auto record = std::make_shared<LayerTimeExtendData>();
    record->separation = separation;
    record->mode = mode;
    // The head runs from the span's start to the in marker, the tail from the out marker to its
    // end. In a span of 2 to 6, markers at 3 and 5 give a head and a tail of 1 each.
    record->headDuration = inTime != 0.0 ? inTime - start : 0.0;
    record->tailDuration = outTime != 0.0 ? end - outTime : 0.0;
    return layer->setTimeExtendData(record);
}

}  // namespace Tolvane::Core
