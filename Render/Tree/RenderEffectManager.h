// The effect registry: turns a match name into a new effect on a layer, and an effect into a
// copy on another layer. Filled before any engine call by static registrar objects (see
// RenderEffectRegistrar.h), one per match name, and only read afterwards, so look-ups take no
// lock. Names compare as exact, case-sensitive byte strings; the last registration of a name
// wins.
//
// Every registered name is listed in EffectMatchNames.h, and a test creates each of them, so a
// registrar the linker dropped fails the tests instead of silently disabling an effect.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Tolvane::Core {

class RenderEffect;
class RenderLayer;

class RenderEffectManager {
public:
    using CreateFunction = RenderEffect* (*)(RenderLayer* layer);
    using CloneFunction = RenderEffect* (*)(RenderEffect* effect, RenderLayer* layer);

    // Enters (or replaces) both functions under the name.
    static void registerEffect(std::string matchName, CreateFunction create, CloneFunction clone);
    // A new effect of that name on the layer, owned by the caller and not yet in the layer's
    // list; null, without a log line (the caller reports it), for an unknown name.
    static RenderEffect* createEffect(const std::string& matchName, RenderLayer* layer);
    // A copy of the effect whose parent is the given layer, owned by the caller; null when its
    // match name has no clone function.
    static RenderEffect* cloneEffect(RenderEffect* effect, RenderLayer* layer);
    // Every registered name, in byte order.
    static std::vector<std::string> registeredNames();

private:
    // Function-local statics, so that registrars in any static-initialisation order find them.
    static std::map<std::string, CreateFunction>& constructors();
    static std::map<std::string, CloneFunction>& copyConstructors();
};

}  // namespace Tolvane::Core
