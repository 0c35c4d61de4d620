// The colour-filter templates laid over a render context's main composition (its filter band).
// Each filter is a filter template (type bit 4) built into the tree, its main composition (a
// FilterMainComp, looping over its own length) shown through a composition source on one layer
// of the filter band that is stretched over the whole output. A filter is known by its id, the
// name of its main composition.
//
// The render context makes one manager with the builder of overlay templates, calls
// clearRemovedFilter(false) at the start of every draw (before the sticker and camera-template
// managers), on the drawing thread and outside the draw lock, and deletes it first of the three
// managers. Removals asked for by the application only queue a filter (its layer stays until
// then); clearRemovedFilter frees what is queued (everything with true), taking the draw lock
// itself for its changes of the tree.
//
// Threads: every other call comes from the application's thread while it holds the render
// manager's draw lock (TLTemplate does), so that no change lands in the middle of a frame.
//
// The manager shares the filter's description with its caller and keeps it until the filter is
// freed, so that the caller may let go of it at any time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Camera/OverlayTemplateBuilder.h"

namespace Tolvane::Core {

class RenderAVLayer;

enum FilterTranslateDirection : int32_t {
    FilterTranslateHorizontal = 0,
    FilterTranslateVertical = 1,
};

class FilterManager {
public:
    FilterManager(RenderManager* context, OverlayTemplateBuilder builder);
    virtual ~FilterManager();
    FilterManager(const FilterManager&) = delete;
    FilterManager& operator=(const FilterManager&) = delete;

    // Shows the filter template over the output, offset by (x, y) pixels; a new filter goes on
    // top of the filter band, enabled. A filter already held (same id) keeps its layer and
    // tree: it is placed anew, moved to the bottom of the band and taken off the removal queue.
    // The id, or "" (nothing built, one log line) for a null description, one not of the filter
    // kind, one past the table of limits (OverlayLimits), or a template that cannot be built.
    std::string addFilter(const std::shared_ptr<Config>& config, float x, float y);
    // Queues the filter for the next clearRemovedFilter; its layer stays until then.
    void removeFilter(const std::string& id);
    void removeAll();
    void setFilterEnable(const std::string& id, bool enable);
    void setFilterAlpha(const std::string& id, float alpha);
    // 0 for an id of no filter.
    float getFilterAlpha(const std::string& id) const;
    // The filter's centre at the output's centre moved by (x, y) pixels.
    void translateFilter(const std::string& id, float x, float y);
    // The filter slid by a fraction of the output along the axis: 0 covers the output, -1 lies
    // one output to the left (or above), 1 one to the right (or below).
    void translateFilter(const std::string& id, FilterTranslateDirection direction, float fraction);
    // Whether an enabled filter lies at least partly on the output.
    bool hasVisibleFilter() const;

    // Drawing thread: frees the filters queued for removal (all of them with all).
    void clearRemovedFilter(bool all);

    // --- Read by tests and tools ---
    // The filter's layer; null for an id of no filter.
    RenderAVLayer* filterLayer(const std::string& id) const;

private:
    struct Filter {
        RenderAVLayer* layer = nullptr;
        std::shared_ptr<Config> config;
        std::vector<std::string> compNames;
        // The composition source first, then the template's sources.
        std::vector<std::string> sourceIds;
    };

    // Builds the template into the tree; false, with everything built taken out again, when no
    // main composition or no composition source could be made.
    bool loadFilterTemplate(Config* config, Filter& filter);
    // Takes the filter's layer, compositions and sources out of the tree and deletes them.
    void freeFilter(Filter& filter);
    void freeAll();
    // Anchor, rotation and the scale that stretches the filter over the output, at position.
    void place(const Filter& filter, double x, double y);

    RenderManager* mContext;
    OverlayTemplateBuilder mBuilder;
    std::map<std::string, Filter> mFilters;
    std::deque<std::string> mRemovalQueue;
};

}  // namespace Tolvane::Core
