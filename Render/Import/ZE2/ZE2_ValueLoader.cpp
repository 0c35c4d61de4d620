/*
 * Answers every request with an empty pointer, whatever the type, JSON or name.
 */
#include "Render/Import/ZE2/ZE2_ValueLoader.h"

namespace Tolvane::Core {

std::shared_ptr<PropertyValue> ZE2_ValueLoader::LoadStreamValue(int, const rapidjson::Value&, const std::string&) {
    return nullptr;
}

}  // namespace Tolvane::Core
