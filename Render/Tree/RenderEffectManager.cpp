/*
 * Keeps two maps keyed by match name, one of functions that create an effect and one of functions
 * that clone it. Registration fills both together, and both lookups answer null for a name without
 * a function.
 */
#include "Render/Tree/RenderEffectManager.h"

#include <utility>

#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

std::map<std::string, RenderEffectManager::CreateFunction>& RenderEffectManager::constructors() {
    // Built on the first call, so a registrar running during static initialisation never meets an
    // unconstructed map.
    static std::map<std::string, CreateFunction> map;
    return map;
}

std::map<std::string, RenderEffectManager::CloneFunction>& RenderEffectManager::copyConstructors() {
    static std::map<std::string, CloneFunction> map;
    return map;
}

void RenderEffectManager::registerEffect(std::string matchName, CreateFunction create,
                                         CloneFunction clone) {
    constructors()[matchName] = create;
    // The name is moved only in this second statement, because the first still needs it.
    copyConstructors()[std::move(matchName)] = clone;
}

RenderEffect* RenderEffectManager::createEffect(const std::string& matchName, RenderLayer* layer) {
    const auto& map = constructors();
    // Using find instead of operator[] keeps an unknown name from being inserted.
    auto it = map.find(matchName);
    // The importers say which effect they skipped, once, where they know the template.
    if (it == map.end() || it->second == nullptr) return nullptr;
    return it->second(layer);
}

RenderEffect* RenderEffectManager::cloneEffect(RenderEffect* effect, RenderLayer* layer) {
    if (effect == nullptr) return nullptr;
    const auto& map = copyConstructors();
    auto it = map.find(effect->matchName());
    if (it == map.end() || it->second == nullptr) return nullptr;
    return it->second(effect, layer);
}

std::vector<std::string> RenderEffectManager::registeredNames() {
    std::vector<std::string> names;
    for (const auto& entry : constructors()) names.push_back(entry.first);
    return names;
}

}  // namespace Tolvane::Core
