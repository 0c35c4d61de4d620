// Builds the effects of a ZE1 layer's "effects" array: the effect comes from the effect registry
// by its match name ("name"; an unknown name gives one "Unsupported effect" warning and no
// effect), takes the record's "original_size" and, for records with a "define_version",
// its parameters by display name; "ZE_Simple_Box" and "ZE_Super_Pattern" take theirs by
// parameter index. Records without a define version go to the loader entered for their exact
// match name (ZE1_EffectLoaders.h); an effect without one keeps its constructor defaults.
//
// The free functions below are the shared machinery every loader uses to turn JSON values, flat
// value arrays, per-frame data files and index objects into stream defaults and keyframes. Every
// read checks type and size: a value array that runs out in the middle of a stream's components
// gives that stream nothing, and nothing is read past the end of an array. Stateless.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

class Config;
class KeyframeStream;
class RenderEffect;
class RenderLayer;

using ZE1StreamList = std::vector<std::shared_ptr<KeyframeStream>>;

// A read position in a JSON array of flat values.
struct ZE1ValueCursor {
    const JsonValue* array = nullptr;
    rapidjson::SizeType index = 0;

    bool atEnd() const { return array == nullptr || !array->IsArray() || index >= array->Size(); }
    rapidjson::SizeType remaining() const { return atEnd() ? 0 : array->Size() - index; }
};

class ZE1_EffectConstructor {
public:
    // A new effect for the record on the layer (owned by the caller), or null.
    static RenderEffect* ConstructEffect(RenderLayer* layer, const Config* config,
                                         const JsonValue& record);
    // Parameter records ("data": an array, or the name of a data file holding one) whose "name"
    // is the display name of the stream they fill.
    static void LoadGenerateEffect(RenderEffect* effect, const Config* config,
                                   const JsonValue& record);
    // The same with the stream named "<match name>-00NN" by the record's "param_index".
    // Blur Scale ("ZE_Gaussian_Blur-0001") from the record's "data": a flat array or a number
    // gives the default, a string names a per-frame data file. Nothing for another class.
    static void LoadGaussianBlurEffect(RenderEffect* effect, const Config* config,
                                       const JsonValue& record);
    static void LoadGenericEffect(RenderEffect* effect, const Config* config,
                                  const JsonValue& record);
    // One parameter record: "frames" 1 sets the default from "value"; more frames add one key per
    // element of "value" from "start_frame" on.
    static void LoadStreamData(RenderEffect* effect, const Config* config,
                               const std::shared_ptr<KeyframeStream>& stream,
                               const JsonValue& record);
    // One value of the type code (1 to 6, 9, 10) from its JSON form; empty (code 0) when the
    // JSON does not have the form of the code.
    static PropertyValue LoadStreamValue(int type, const JsonValue& value);
};

// The next value of the type code from a flat array, advancing the cursor past what it used;
// empty when the array runs out within the value (the cursor then stands at the end).
PropertyValue ZE1LoadStreamValue(int type, ZE1ValueCursor& cursor);
// Keys at ms: an array is shared out over the streams in order, any other value goes to the
// first stream alone.
void ZE1SetStreamsFromValue(const ZE1StreamList& streams, const Config* config,
                            const JsonValue& value, int64_t ms);
// The same as default values.
void ZE1SetStreamsDefaultFromValue(const ZE1StreamList& streams, const JsonValue& value);
// A string names a data file whose element i holds the values of frame i; any other value gives
// the defaults.
void ZE1LoadDataFile(RenderEffect* effect, const ZE1StreamList& streams, const Config* config,
                     const JsonValue& value);
// ZE1LoadDataFile on the record's "data".
void ZE1LoadDataFileFromDataKey(RenderEffect* effect, const ZE1StreamList& streams,
                                const Config* config, const JsonValue& record);
// Element i of the array gives the keys of frame first + i.
void ZE1AddKeyFrames(const ZE1StreamList& streams, const Config* config, const JsonValue& array,
                     int64_t first, double fps, const RenderLayer* layer);
// {"index": n, "value": v}: v at frame n, an array of values from frame n on, or an array of
// such objects; clearFirst removes the streams' keys first.
void ZE1LoadIndexObject(const ZE1StreamList& streams, const Config* config, const JsonValue& object,
                        double fps, const RenderLayer* layer, bool clearFirst);

}  // namespace Tolvane::Core
