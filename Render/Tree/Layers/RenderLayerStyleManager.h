// The layer-style registry: turns a registry name ("dropShadow/enabled") into a new style on a
// layer, and a style into a copy on another layer. Filled before any engine call by static
// registrar objects (RenderLayerStyleRegistrar.h), one per name, and only read afterwards, so
// look-ups take no lock. The last registration of a name wins.
//
// Every registered name is listed in LayerStyleNames.h, and a test creates each of them, so a
// registrar the linker dropped fails the tests instead of silently disabling a style.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Tolvane::Core {

class RenderAVLayer;
class RenderLayerStyle;

class RenderLayerStyleManager {
public:
    using CreateFunction = RenderLayerStyle* (*)(RenderAVLayer* layer);
    using CloneFunction = RenderLayerStyle* (*)(RenderLayerStyle* style, RenderAVLayer* layer);

    // Enters (or replaces) both functions under the name.
    static void registerLayerStyle(const std::string& name, CreateFunction create,
                                   CloneFunction clone);
    // A new style of that name on the layer, owned by the caller; null (with a warning) for a
    // name that is not registered.
    static RenderLayerStyle* createLayerStyle(const std::string& name, RenderAVLayer* layer);
    // A copy of the style on the layer, found by the name of the style's parameter group; null
    // for a style made outside the registry under another name.
    static RenderLayerStyle* cloneLayerStyle(RenderLayerStyle* style, RenderAVLayer* layer);
    // Every registered name, in byte order.
    static std::vector<std::string> registeredNames();

    // Function-local statics, so that registrars in any static-initialisation order find them.
    static std::map<std::string, CreateFunction>& constructors();
    static std::map<std::string, CloneFunction>& copyConstructors();
};

}  // namespace Tolvane::Core
