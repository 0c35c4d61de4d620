// Converts one JSON value of a ZE2 description into a property value of a given type code,
// applying the unit and code conversions that the ZE2 export leaves to the reader.
#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <string>

namespace Tolvane::Core {

class PropertyValue;

class ZE2_ValueLoader {
public:
    // The value of type `type` read from json, with the conversions matchName selects; empty
    // when the value has the wrong shape or the type is not read here.
    static std::shared_ptr<PropertyValue> LoadStreamValue(int type, const rapidjson::Value& json,
                                                          const std::string& matchName);
};

}  // namespace Tolvane::Core
