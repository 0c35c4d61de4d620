// Effect parameters and layer-style values of a Bodymovin layer.
#include <cstring>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Import/Bodymovin/ParseBMUtils.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

// Feeds JSON property objects into the keyframe streams of an effect or a layer style, pairing the
// two by match name. Effect parameters carry their own match name in "mn" and go straight to the
// stream lookup, while style members have short keys that a table supplied by the caller
// translates first. Both functions hand the value to BMSetStreamValue and skip entries that are
// not objects, so one malformed entry does not stop the rest.
void BMParseEffectItem(RenderEffect* effect, const JsonValue& item, RenderLayer* layer) {
    if (effect == nullptr || !effect->streamGroup()) return;
    const JsonValue* parameters = JsonReader::GetArray(item, "ef");
    if (parameters == nullptr) return;
    for (const JsonValue& parameter : parameters->GetArray()) {
        std::string matchName;
        if (!parameter.IsObject() || !JsonReader::GetString(parameter, "mn", matchName)) continue;
        const JsonValue* value = JsonReader::GetObject(parameter, "v");
        if (value == nullptr) continue;
        BMSetStreamValue(*value, effect->streamGroup()->getKeyframeStreamByMatchName(matchName),
                         layer);
    }
}

// The members table is walked until a row whose key is null, so it must end with such a row.
void BMParseLayerStyle(RenderLayerStyle* style, const JsonValue& item, RenderLayer* layer,
                       const BMStyleMember* members, const BMBlendTable& table) {
    if (style == nullptr || !style->streamGroup() || members == nullptr || !item.IsObject()) {
        return;
    }
    for (const auto& member : item.GetObject()) {
        if (!member.value.IsObject()) continue;
        const std::string key = JsonReader::Name(member);
        for (const BMStyleMember* entry = members; entry->key != nullptr; ++entry) {
            if (key != entry->key) continue;
            // The caller's blend table goes with "bm" alone; other members get a
            // default-constructed one.
            const bool blend = std::strcmp(entry->key, "bm") == 0;
            BMSetStreamValue(member.value,
                             style->streamGroup()->getKeyframeStreamByMatchName(entry->matchName),
                             layer, blend ? table : BMBlendTable());
            break;
        }
    }
}

}  // namespace Tolvane::Core
