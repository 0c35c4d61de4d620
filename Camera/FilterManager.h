// The colour-filter templates laid over a render context's main composition (its filter band).
// The render context makes one manager with the builder of overlay templates, calls
// clearRemovedFilter(false) at the start of every draw (before the sticker and camera-template
// managers), on the drawing thread and outside the draw lock, and deletes it first of the three
// managers. Removals asked for by the application only disable a filter's layer and queue it;
// clearRemovedFilter frees what is queued (everything with true), taking the draw lock itself
// for its changes of the tree.
//
// Filters are not drawn yet: the manager holds none, and the removal step has nothing to do.
#pragma once

#include "Camera/OverlayTemplateBuilder.h"

namespace Tolvane::Core {

class RenderManager;

class FilterManager {
public:
    FilterManager(RenderManager* context, OverlayTemplateBuilder builder);
    virtual ~FilterManager();
    FilterManager(const FilterManager&) = delete;
    FilterManager& operator=(const FilterManager&) = delete;

    // Drawing thread: frees the filters queued for removal (all of them with all).
    void clearRemovedFilter(bool all);
};

}  // namespace Tolvane::Core
