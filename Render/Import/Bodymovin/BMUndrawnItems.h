// The Bodymovin shape items the engine reads but does not draw (trim paths, merge paths,
// repeaters and rounded corners): their names as a user reads them, so that a picture that lacks
// them is explained.
#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

// "trim paths", "merge paths", "repeaters" or "rounded corners" for the item type ("tm", "mm",
// "rp", "rd"); null for every other type.
const char* BMUndrawnItemKind(const std::string& type);

// Adds to kinds, once each, the kinds of the undrawn items of a shape item list and of the groups
// ("gr" with an "it" list) nested in it; a hidden item ("hd" true) would change nothing and is
// left out.
void BMCollectUndrawnItems(const JsonValue& items, std::vector<std::string>& kinds);

}  // namespace Tolvane::Core
