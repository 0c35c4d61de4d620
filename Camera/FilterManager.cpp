#include "Camera/FilterManager.h"

namespace Tolvane::Core {

FilterManager::FilterManager(RenderManager* context, OverlayTemplateBuilder builder) {
    (void)context;
    (void)builder;
}

FilterManager::~FilterManager() { clearRemovedFilter(true); }

void FilterManager::clearRemovedFilter(bool all) { (void)all; }

}  // namespace Tolvane::Core
