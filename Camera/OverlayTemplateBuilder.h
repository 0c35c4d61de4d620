// How the managers of the camera mode (camera template, stickers, filters) build a template of
// their own into the render tree of the template already shown. The template readers stand a
// floor above these managers, so the render context hands each manager this function when it
// makes it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tolvane::Core {

class Config;
class RenderComp;
class RenderManager;

// What one overlay template left in the tree; all of it belongs to the tree's registries, and
// the manager that built it removes it again.
struct OverlayTemplate {
    // Every composition built, by name (the main composition among them).
    std::map<std::string, RenderComp*> comps;
    // The keys of every source built.
    std::vector<std::string> sourceIds;
};

// Makes the composition that the overlay's main composition is built into (registered with the
// tree under that name); null refuses the build.
using OverlayMainCompFactory = std::function<RenderComp*(RenderManager*, const std::string&)>;

// Builds the ZE1 or ZE2 template of config into the tree, its main composition made by the
// factory. False when the template's format has no builder or nothing was built; built then
// lists what was made all the same, so that the caller can take it out again.
using OverlayTemplateBuilder = std::function<bool(
    Config* config, const OverlayMainCompFactory& factory, OverlayTemplate& built)>;

}  // namespace Tolvane::Core
