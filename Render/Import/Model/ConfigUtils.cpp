/*
 * Builds each new reader's prefix by joining a fresh counter value and an ampersand, and answers
 * asset JSON requests with empty text by default.
 */
#include "Render/Import/Model/ConfigUtils.h"

#include "Render/Foundation/Unique.h"

namespace Tolvane::Core {

ConfigUtils::ConfigUtils() : mPrefix(Unique::getUniqueCounter() + "&") {}

ConfigUtils::~ConfigUtils() = default;

std::string ConfigUtils::getAssetJsonForUIKey(const std::string&) const { return std::string(); }

}  // namespace Tolvane::Core
