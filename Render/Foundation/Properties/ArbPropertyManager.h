// The registry of structured parameter values: maps the match names of parameters that carry a
// gradient, colour curves, colour wheels or channel ranges to a function that creates a default
// value of the right class, so that template readers can build the value before reading it.
// Filled during static initialisation by one ArbPropertyRegistrar per type and only read
// afterwards.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

class ArbPropertyManager {
public:
    using Creator = std::function<std::shared_ptr<PropertyValue>()>;

    // Registers the creator under every name; a later registration of a name replaces it.
    static void RegArb(const std::vector<std::string>& names, Creator creator);
    static bool Support(const std::string& name);
    // A new default value for the name, or empty for a name that is not registered.
    static std::shared_ptr<PropertyValue> Get(const std::string& name);

private:
    static std::map<std::string, Creator>& ArbConstructors();
};

// Registers a value class under the match names of the parameters that carry it, from a static
// initialiser in the class's source file:
//
//     static ArbPropertyRegistrar<GradientProperty> sRegistrar({"ADBE Vector Grad Colors"});
template <typename ValueClass>
class ArbPropertyRegistrar {
public:
    explicit ArbPropertyRegistrar(const std::vector<std::string>& names) {
        ArbPropertyManager::RegArb(names, [] { return std::make_shared<ValueClass>(); });
    }
};

}  // namespace Tolvane::Core
