/*
 * Keeps two maps under the same names, one to functions that create a style and one to functions
 * that clone it. registerLayerStyle() writes both together; createLayerStyle() reads the first by
 * a given name, cloneLayerStyle() the second by the style's pass name.
 */
#include "Render/Tree/Layers/RenderLayerStyleManager.h"

#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"

namespace Tolvane::Core {

std::map<std::string, RenderLayerStyleManager::CreateFunction>&
RenderLayerStyleManager::constructors() {
    static std::map<std::string, CreateFunction> functions;
    return functions;
}

std::map<std::string, RenderLayerStyleManager::CloneFunction>&
RenderLayerStyleManager::copyConstructors() {
    static std::map<std::string, CloneFunction> functions;
    return functions;
}

void RenderLayerStyleManager::registerLayerStyle(const std::string& name, CreateFunction create,
                                                 CloneFunction clone) {
    constructors()[name] = create;
    copyConstructors()[name] = clone;
}

RenderLayerStyle* RenderLayerStyleManager::createLayerStyle(const std::string& name,
                                                            RenderAVLayer* layer) {
    auto it = constructors().find(name);
    // A name registered with a null function counts as unsupported, like a missing one.
    if (it == constructors().end() || it->second == nullptr) {
        ZELogWarn("Unsupported layer style: '%s'", name.c_str());
        return nullptr;
    }
    return it->second(layer);
}

RenderLayerStyle* RenderLayerStyleManager::cloneLayerStyle(RenderLayerStyle* style,
                                                           RenderAVLayer* layer) {
    if (style == nullptr) return nullptr;
    auto it = copyConstructors().find(style->passName());
    // Unlike in createLayerStyle(), a miss here gives null without a warning.
    if (it == copyConstructors().end() || it->second == nullptr) return nullptr;
    return it->second(style, layer);
}

std::vector<std::string> RenderLayerStyleManager::registeredNames() {
    std::vector<std::string> names;
    // The names come from the creating functions alone, so one with a null function is listed too.
    for (const auto& entry : constructors()) names.push_back(entry.first);
    return names;
}

}  // namespace Tolvane::Core
