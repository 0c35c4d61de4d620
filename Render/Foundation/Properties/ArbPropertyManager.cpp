#include "Render/Foundation/Properties/ArbPropertyManager.h"

#include <utility>

namespace Tolvane::Core {

std::map<std::string, ArbPropertyManager::Creator>& ArbPropertyManager::ArbConstructors() {
    // Created on first use, so registrars in other files may run before or after this one.
    static std::map<std::string, Creator> constructors;
    return constructors;
}

void ArbPropertyManager::RegArb(const std::vector<std::string>& names, Creator creator) {
    for (const auto& name : names) ArbConstructors()[name] = creator;
}

bool ArbPropertyManager::Support(const std::string& name) {
    return ArbConstructors().count(name) != 0;
}

std::shared_ptr<PropertyValue> ArbPropertyManager::Get(const std::string& name) {
    const auto& constructors = ArbConstructors();
    auto it = constructors.find(name);
    if (it == constructors.end() || !it->second) return nullptr;
    return it->second();
}

}  // namespace Tolvane::Core
