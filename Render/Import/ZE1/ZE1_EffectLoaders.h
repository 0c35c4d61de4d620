// The per-effect loaders of ZE1 effect records without a define version, and the machinery they
// share. A loader fills the streams of one effect class from the record's "data" in a fixed
// order; ZE1_EffectConstructor::ConstructEffect picks it by the record's exact match name.
//
// Each family of effects keeps its loaders in a file of its own beside this one and enters each
// match name with a registrar at namespace scope:
//
//     static ZE1EffectLoaderRegistrar tint("ADBE Tint", &LoadTintEffect);
//
// Loaders receive the effect the registry made for the name and must check its class (a
// dynamic_cast) before reading streams; they return at once on a null or foreign effect.
//
// The three shapes of loader:
//   1. data key: ZE1EffectStreams + ZE1LoadDataFileFromDataKey ("data" an array gives defaults
//      in list order, a string names a per-frame data file, another value is the first stream's
//      default); ZE1ScaleStream then turns a 0..1 value into percent where the class wants it.
//   2. named data file: ZE1LoadNamedDataFile (an array gives defaults in list order; a string
//      names a data file whose object members feed the streams of known keys).
//   3. special objects: the loader reads its own keys.
#pragma once

#include <rapidjson/document.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/ZE1/ZE1_EffectConstructor.h"

namespace Tolvane::Core {

class Config;
class KeyframeStream;
class RenderEffect;

using ZE1EffectLoader = void (*)(RenderEffect* effect, const Config* config,
                                 const JsonValue& record);

class ZE1EffectLoaderRegistrar {
public:
    ZE1EffectLoaderRegistrar(const char* matchName, ZE1EffectLoader loader);
};

// The loader entered for the match name; null when none is.
ZE1EffectLoader ZE1FindEffectLoader(const std::string& matchName);
// Every match name that has a loader, sorted.
std::vector<std::string> ZE1EffectLoaderNames();

// The effect's keyframe streams of the given match names, in order. False (out emptied, with a
// log line) when the effect is null or lacks one of them, so that a flat value array is never
// shared out over a list with a gap.
bool ZE1EffectStreams(const RenderEffect* effect, std::initializer_list<const char*> matchNames,
                      ZE1StreamList& out);

// Multiplies the stream's keyframe values (when it has keyframes) or its default value (when
// not) by factor: records give some percentages as 0..1.
void ZE1ScaleStream(const std::shared_ptr<KeyframeStream>& stream, double factor);

// One member of a named data file.
struct ZE1NamedDataKey {
    enum Kind {
        kIndexObject,     // an object for ZE1LoadIndexObject (the streams' keys cleared first)
        kIntegerDefault,  // an integer: the default of the first stream
        kStringDefault,   // a string: the default of the first stream (a string value)
    };
    const char* key;
    ZE1StreamList streams;
    Kind kind = kIndexObject;
};

// "data" an array: the array streams take their defaults from it in order. "data" a string:
// the data file of that name (plain or packed) is read; when its root is an object, its members
// are visited in document order and each member whose key is listed and whose value has the
// JSON type of its kind feeds its streams. Anything else loads nothing.
void ZE1LoadNamedDataFile(RenderEffect* effect, const Config* config, const JsonValue& record,
                          const ZE1StreamList& arrayStreams,
                          const std::vector<ZE1NamedDataKey>& keys);

}  // namespace Tolvane::Core
