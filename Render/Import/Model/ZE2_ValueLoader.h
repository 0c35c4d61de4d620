// Converts one JSON value of a ZE2 description into a property value of a given type code,
// applying the unit and code conversions that the ZE2 export leaves to the reader. Stateless.
#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class KeyframeStream;
class PropertyValue;

class ZE2_ValueLoader {
public:
    // The value of type `type` read from json, with the conversions matchName selects; empty
    // when the value has the wrong shape or the type is not read here. Codes: 1 to 4 vectors
    // ([x, y, z] or [x, y]; 1 and 3 spatial), 5 number, 6 colour [r, g, b, a], 9 text (a number's
    // integer part, 0 giving ""), 10 integer, 11 path {"v", "i", "o", "c"}, 12 text document.
    // Codes 0 and 7: the structured value registered under matchName (gradient, colour curve,
    // colour wheel, channel range) read by its own class; empty for an unregistered name.
    static std::shared_ptr<PropertyValue> LoadStreamValue(int type, const JsonValue& json,
                                                          const std::string& matchName);
    // A text document (size 40, at most 1000 characters, opaque black fill and stroke) overwritten
    // by the members of json; empty when json is not a non-empty object.
    static std::shared_ptr<PropertyValue> LoadTextDocument(const JsonValue& json);
    // Applies a text asset's box options ("max", default 1000; "adapt", default false) to the
    // text document of every keyframe of a Source Text stream, or to its default value when it
    // has no keyframes: "m" = max, "a" = adapt, "sls" = false. Nothing when ui is not an object.
    static void loadTextUi(const JsonValue& ui, const std::shared_ptr<KeyframeStream>& stream);
    // A text asset without "ui": every document of the stream (or its default value) fits its
    // box ("a" true) with its own line advance ("sls" false); "m" is kept.
    static void loadTextDefaults(const std::shared_ptr<KeyframeStream>& stream);
};

}  // namespace Tolvane::Core
