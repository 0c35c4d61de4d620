/*
 * Keeps the table that maps an effect's match name to its loader, and the steps loaders call to
 * fill keyframe streams from a record. Registrars write the table during static initialisation,
 * and lookups and the name list read it later. A typical loader first resolves its streams with
 * ZE1EffectStreams, then passes them on to be filled from an array or a data file, and may finish
 * by scaling the stored values. The table is the one piece of shared state here.
 */
#include "Render/Import/ZE1/ZE1_EffectLoaders.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Import/ZE1/ZE1_FrameData.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

namespace {

// Filled by the registrars of every loader file before main runs; read afterwards.
std::map<std::string, ZE1EffectLoader>& loaders() {
    // Built on the first call, so a registrar in another source file can use it whatever order the
    // files' static objects are initialised in.
    static std::map<std::string, ZE1EffectLoader> table;
    return table;
}

// Values of other types pass through unchanged, so scaling a stream that holds no plain numbers
// has no effect on them.
PropertyValue scaled(const PropertyValue& value, double factor) {
    if (value.type() != PropertyValue::kNumber) return value;
    return PropertyValue(value.number() * factor, PropertyValue::kNumber);
}

}  // namespace

ZE1EffectLoaderRegistrar::ZE1EffectLoaderRegistrar(const char* matchName, ZE1EffectLoader loader) {
    // Assignment replaces an earlier entry of the same name, and initialisation order across
    // source files is not fixed, so each match name should be registered once.
    loaders()[matchName] = loader;
}

ZE1EffectLoader ZE1FindEffectLoader(const std::string& matchName) {
    // A lookup with operator[] would insert a null loader for an unknown name, which
    // ZE1EffectLoaderNames would then list.
    auto it = loaders().find(matchName);
    return it != loaders().end() ? it->second : nullptr;
}

std::vector<std::string> ZE1EffectLoaderNames() {
    std::vector<std::string> names;
    names.reserve(loaders().size());
    for (const auto& entry : loaders()) names.push_back(entry.first);
    return names;
}

bool ZE1EffectStreams(const RenderEffect* effect, std::initializer_list<const char*> matchNames,
                      ZE1StreamList& out) {
    out.clear();
    if (effect == nullptr) return false;
    out.reserve(matchNames.size());
    for (const char* name : matchNames) {
        std::shared_ptr<KeyframeStream> stream =
            effect->streamGroup()->getKeyframeStreamByMatchName(name);
        if (!stream) {
            ZELogWarn("ZE1 effect %s has no stream %s; its record is not loaded",
                      effect->matchName().c_str(), name);
            out.clear();
            return false;
        }
        out.push_back(std::move(stream));
    }
    return true;
}

void ZE1ScaleStream(const std::shared_ptr<KeyframeStream>& stream, double factor) {
    if (!stream) return;
    if (stream->keyframeSize() > 0) {
        for (const auto& key : stream->keyframes()) {
            if (key.second && key.second->value()) {
                stream->setKeyframeValue(key.first, scaled(*key.second->value(), factor));
            }
        }
        return;
    }
    if (stream->defaultValue()) stream->setDefaultValue(scaled(*stream->defaultValue(), factor));
}

void ZE1LoadNamedDataFile(RenderEffect* effect, const Config* config, const JsonValue& record,
                          const ZE1StreamList& arrayStreams,
                          const std::vector<ZE1NamedDataKey>& keys) {
    // A null effect also ends here, before the dereference that finds its parent layer.
    const JsonValue* data = effect != nullptr ? JsonReader::Find(record, "data") : nullptr;
    if (data == nullptr) return;
    if (data->IsArray()) {
        ZE1SetStreamsDefaultFromValue(arrayStreams, *data);
        return;
    }
    std::string name;
    JsonDocument doc;
    if (!data->IsString() || !JsonReader::ToString(*data, name) ||
        !ZE1_FrameData::Load(config, name, doc) || !doc.IsObject()) {
        return;
    }
    const RenderLayer* layer = RenderLayer::parentLayerOf(*effect);
    const double fps = ZE1_FrameData::ParentFrameRate(layer);
    // A key repeated in the document is handled each time: a later index object clears the keys of
    // the earlier one, and a later default overwrites it.
    for (auto member = doc.MemberBegin(); member != doc.MemberEnd(); ++member) {
        if (!member->name.IsString()) continue;
        // Taking the explicit length keeps a name with an embedded null character from being cut
        // short and matching a listed key.
        const std::string key(member->name.GetString(), member->name.GetStringLength());
        auto known = std::find_if(keys.begin(), keys.end(),
                                  [&](const ZE1NamedDataKey& k) { return key == k.key; });
        if (known == keys.end() || known->streams.empty() || !known->streams.front()) continue;
        const JsonValue& value = member->value;
        switch (known->kind) {
            case ZE1NamedDataKey::kIndexObject:
                if (value.IsObject()) {
                    ZE1LoadIndexObject(known->streams, config, value, fps, layer, true);
                }
                break;
            case ZE1NamedDataKey::kIntegerDefault: {
                int64_t number = 0;
                if (JsonReader::IsInteger(value) && JsonReader::ToInt64(value, number)) {
                    // The double holds integers exactly up to 2^53; larger ones may be rounded.
                    known->streams.front()->setDefaultValue(
                        PropertyValue(static_cast<double>(number), PropertyValue::kNumber));
                }
                break;
            }
            case ZE1NamedDataKey::kStringDefault:
                if (value.IsString()) {
                    known->streams.front()->setDefaultValue(
                        PropertyValue(std::string(value.GetString(), value.GetStringLength())));
                }
                break;
        }
    }
}

}  // namespace Tolvane::Core
