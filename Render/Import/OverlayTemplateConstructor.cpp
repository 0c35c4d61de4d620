/*
 * Turns an overlay's Config into a template inside a render tree that already exists: Build picks
 * the ZE1 or ZE2 constructor by the Config's type, and record copies what that constructor made
 * into the caller's OverlayTemplate. BuilderFor wraps Build in a callable tied to one manager, so
 * whoever receives it needs no access to the tree.
 */
#include "Render/Import/OverlayTemplateConstructor.h"

#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/ConfigType.h"
#include "Render/Import/ZE1/ZE1_TemplateConstructor.h"
#include "Render/Import/ZE2/ZE2_TemplateConstructor.h"
#include "Render/Tree/Compositions/RenderManager.h"

namespace Tolvane::Core {

namespace {

// The constructor is a temporary in Build, so its results are copied out before it goes. They are
// copied even when ok() is false; the return value alone tells whether the build succeeded.
template <typename Constructor>
bool record(const Constructor& constructor, OverlayTemplate& built) {
    built.comps = constructor.comps();
    built.sourceIds.clear();
    for (const auto& entry : constructor.sources()) built.sourceIds.push_back(entry.first);
    return constructor.ok();
}

}  // namespace

bool OverlayTemplateConstructor::Build(RenderManager* manager, Config* config,
                                       const OverlayMainCompFactory& factory,
                                       OverlayTemplate& built) {
    // Reset before the argument check, so that a refused call does not leave the result of an
    // earlier one.
    built = OverlayTemplate();
    if (manager == nullptr || config == nullptr) return false;
    // The overlay's readers count the shape items they build from here.
    manager->startShapeItemReading();
    switch (config->configType()) {
        case ConfigTypeZE1:
            return record(ZE1_TemplateConstructor(manager, config, factory), built);
        case ConfigTypeZE2:
            return record(ZE2_TemplateConstructor(manager, config, factory), built);
        default:
            return false;
    }
}

OverlayTemplateBuilder OverlayTemplateConstructor::BuilderFor(RenderManager* manager) {
    // Captures the raw pointer, so the builder must not be called after the manager is destroyed.
    return [manager](Config* config, const OverlayMainCompFactory& factory,
                     OverlayTemplate& built) { return Build(manager, config, factory, built); };
}

}  // namespace Tolvane::Core
