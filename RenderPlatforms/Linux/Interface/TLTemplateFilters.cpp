// The template handle's colour filters: a current filter laid over the picture, and filters
// preloaded (hidden) per slide direction that transitToFilter slides in while the current one
// slides out. Every change is made under the render manager's draw lock, so that no frame sees
// it half done.
#include <algorithm>

#include "Camera/FilterManager.h"
#include "Render/Import/RenderContext.h"
#include "tolvane/TLFilter.h"
#include "tolvane/TLTemplate.h"

using Tolvane::Core::DrawLockHold;
using Tolvane::Core::FilterManager;
using Tolvane::Core::FilterTranslateDirection;

namespace {

// Directions 0 and 1 slide horizontally, 2 and 3 vertically; 0 and 2 move the current filter
// towards negative coordinates.
unsigned oppositeOf(unsigned direction) {
    return direction % 2 == 1 ? direction - 1 : direction + 1;
}

}  // namespace

bool TLTemplate::setFilter(const std::shared_ptr<TLFilter>& filter) {
    if (mRenderContext == nullptr) {
        mFilterId.clear();
        return false;
    }
    FilterManager* filters = mRenderContext->filterManager();
    std::string id;
    {
        DrawLockHold hold(mRenderContext);
        if (!mFilterId.empty()) {
            filters->removeFilter(mFilterId);
            mFilterObjects.erase(mFilterId);
            mFilterId.clear();
        }
        for (const auto& entry : mDirectionFilters) filters->setFilterEnable(entry.second, false);
        if (filter) id = filters->addFilter(filter->getConfig(), 0.0f, 0.0f);
    }
    if (id.empty()) return false;
    mFilterId = id;
    mFilterObjects[id] = filter;
    return true;
}

void TLTemplate::setFilterAlpha(float alpha) {
    if (mRenderContext == nullptr) return;
    DrawLockHold hold(mRenderContext);
    if (mFilterId.empty()) return;
    mRenderContext->filterManager()->setFilterAlpha(mFilterId, alpha);
    auto found = mFilterObjects.find(mFilterId);
    if (found != mFilterObjects.end() && found->second) found->second->setAlpha(alpha);
}

bool TLTemplate::preloadFilter(const std::shared_ptr<TLFilter>& filter, unsigned direction) {
    if (mRenderContext == nullptr || !filter) return false;
    FilterManager* filters = mRenderContext->filterManager();
    DrawLockHold hold(mRenderContext);
    auto parked = mDirectionFilters.find(direction);
    if (parked != mDirectionFilters.end()) {
        filters->removeFilter(parked->second);
        mFilterObjects.erase(parked->second);
        mDirectionFilters.erase(parked);
    }
    const std::string id = filters->addFilter(filter->getConfig(), 0.0f, 0.0f);
    if (!id.empty()) {
        filters->setFilterEnable(id, false);
        mDirectionFilters[direction] = id;
        mFilterObjects[id] = filter;
    }
    // The outcome is not reported: getCurrentFilter and a transition show whether it took.
    return false;
}

void TLTemplate::transitToFilter(float progress, unsigned direction) {
    if (mRenderContext == nullptr) return;
    FilterManager* filters = mRenderContext->filterManager();
    DrawLockHold hold(mRenderContext);
    auto targetEntry = mDirectionFilters.find(direction);
    const std::string target =
        targetEntry != mDirectionFilters.end() ? targetEntry->second : std::string();
    const float signedProgress = direction % 2 == 1 ? progress : -progress;
    const float e = std::clamp(signedProgress, -1.0f, 1.0f);
    const float g = e < 0 ? e + 1.0f : e - 1.0f;
    const FilterTranslateDirection axis = direction > 1 ? Tolvane::Core::FilterTranslateVertical
                                                        : Tolvane::Core::FilterTranslateHorizontal;
    for (const auto& entry : mDirectionFilters) {
        if (entry.second == target) {
            filters->translateFilter(entry.second, axis, g);
            filters->setFilterEnable(entry.second, true);
        } else {
            filters->setFilterEnable(entry.second, false);
        }
    }
    if (!mFilterId.empty()) filters->translateFilter(mFilterId, axis, e);
    if (progress < 1.0f) return;

    // The swap completes: the target becomes current, the old current waits on the opposite side
    // (so that sliding back brings it again) and the filter parked there goes.
    mDirectionFilters.erase(direction);
    const unsigned opposite = oppositeOf(direction);
    auto parked = mDirectionFilters.find(opposite);
    if (parked != mDirectionFilters.end()) {
        const std::string old = parked->second;
        mDirectionFilters.erase(parked);
        filters->removeFilter(old);
        mFilterObjects.erase(old);
    }
    if (!mFilterId.empty()) {
        mDirectionFilters[opposite] = mFilterId;
        filters->setFilterEnable(mFilterId, false);
    }
    mFilterId = target;
    if (!mFilterId.empty()) filters->translateFilter(mFilterId, 0.0f, 0.0f);
}

std::shared_ptr<TLFilter> TLTemplate::getCurrentFilter() const {
    auto found = mFilterObjects.find(mFilterId);
    return found != mFilterObjects.end() ? found->second : nullptr;
}
