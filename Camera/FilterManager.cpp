/*
 * Keeps filter templates built into the host's tree and shows each through one layer of the filter
 * band. addFilter has loadFilterTemplate build the compositions and sources, puts a layer on top
 * of them, and enters the filter in mFilters only once the whole tree is within the limits.
 * Removal goes in two steps: removeFilter and removeAll only queue ids, and clearRemovedFilter
 * later frees them through freeFilter, which also undoes a build that failed halfway. Until then a
 * queued filter stays in mFilters and still answers to its id.
 */
#include "Camera/FilterManager.h"

#include <algorithm>
#include <utility>

#include "Camera/FilterMainComp.h"
#include "Camera/OverlayLimits.h"
#include "Camera/OverlayTemplateId.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

// The context is kept as a bare pointer and must outlive the manager, whose destructor still takes
// filters out of it. An empty builder is accepted here, but then no new filter can be built.
FilterManager::FilterManager(RenderManager* context, OverlayTemplateBuilder builder)
    : mContext(context), mBuilder(std::move(builder)) {}

FilterManager::~FilterManager() {
    // The tree is being taken down on the drawing thread: nothing else draws or changes it.
    freeAll();
}

std::string FilterManager::addFilter(const std::shared_ptr<Config>& config, float x, float y) {
    if (!config || (config->templateType() & TemplateTypeFilter) == 0) {
        ZELogError("FilterManager: not a filter template");
        return std::string();
    }
    const std::string id = OverlayTemplateId(*config);
    auto found = mFilters.find(id);
    if (found != mFilters.end()) {
        // Asked again before a queued removal was carried out: the filter stays.
        mRemovalQueue.erase(std::remove(mRemovalQueue.begin(), mRemovalQueue.end(), id),
                            mRemovalQueue.end());
        Filter& filter = found->second;
        place(filter, 0.5 * mContext->width(false) + x, 0.5 * mContext->height(false) + y);
        mContext->removeLayer(filter.layer);
        mContext->addLayer(filter.layer, mContext->layerCount() > 0, GroupFilter);
        return id;
    }
    if (!OverlayLimits::templateFits(*config, "filter")) return std::string();
    // Until it is moved into mFilters at the end, the filter is known only to this call, so each
    // failure after the build has to free it here.
    Filter filter;
    filter.config = config;
    if (!loadFilterTemplate(config.get(), filter)) {
        ZELogError("FilterManager: the filter template %s could not be built", id.c_str());
        return std::string();
    }
    auto* layer = new RenderAVLayer(mContext);
    filter.layer = layer;
    // The front of sourceIds is the composition source that shows the filter's main composition;
    // loadFilterTemplate returns true only when it is there.
    layer->setSourceID(filter.sourceIds.front(), true);
    layer->addLayerFlags(RenderLayer::kFlagCollapse);
    place(filter, 0.5 * mContext->width(false) + x, 0.5 * mContext->height(false) + y);
    // The layer spans the host's whole length from frame 0; the repeating of a shorter filter
    // happens in the clock of its main composition, not here.
    layer->setLayerInPoint(TimeUnit(int64_t{0}, mContext->frameRate()));
    layer->setLayerDuration(
        TimeUnit(static_cast<int64_t>(mContext->durationFrame()), mContext->frameRate()));
    mContext->addLayer(layer, false, GroupFilter);
    // The weight can only be judged with the layer in the tree, since it depends on everything
    // drawn there; a refusal takes layer, compositions and sources out again.
    if (!OverlayLimits::treeFits(*mContext, "filter")) {
        freeFilter(filter);
        return std::string();
    }
    layer->contentLoaded();
    mFilters.emplace(id, std::move(filter));
    return id;
}

bool FilterManager::loadFilterTemplate(Config* config, Filter& filter) {
    // An empty id is refused because addFilter returns an empty string for failure, so its caller
    // could not tell such a filter from an error.
    if (!config->isValid() || OverlayTemplateId(*config).empty() || !mBuilder) return false;
    FilterMainComp* main = nullptr;
    // The factory holds main by reference, so it may be called only while this function runs.
    OverlayMainCompFactory factory = [&main](RenderManager* manager,
                                             const std::string& name) -> RenderComp* {
        auto* comp = new FilterMainComp(manager, name);
        if (manager->comp(name) != comp) {
            // A composition of that name is in the tree already: this one would be unowned.
            delete comp;
            return nullptr;
        }
        main = comp;
        return comp;
    };
    OverlayTemplate built;
    // The builder's result is not consulted: what it lists is recorded either way, and success is
    // decided below by whether a main composition and its source exist.
    mBuilder(config, factory, built);
    for (const auto& entry : built.comps) filter.compNames.push_back(entry.first);
    // The main composition is added when the builder did not list it, as freeFilter removes only
    // compositions named here.
    if (main != nullptr && std::find(filter.compNames.begin(), filter.compNames.end(),
                                     main->name()) == filter.compNames.end()) {
        filter.compNames.push_back(main->name());
    }
    const std::string source = main != nullptr
                                   ? mContext->createCompSource(main, main->name(), std::string())
                                   : std::string();
    // The composition source must go in before the template's own sources, because addFilter and
    // freeFilter both take the front entry for it.
    if (!source.empty()) filter.sourceIds.push_back(source);
    filter.sourceIds.insert(filter.sourceIds.end(), built.sourceIds.begin(), built.sourceIds.end());
    if (source.empty()) {
        freeFilter(filter);
        return false;
    }
    for (const std::string& name : filter.compNames) {
        if (RenderComp* comp = mContext->comp(name)) comp->contentLoaded();
    }
    return true;
}

// Also works on a half-built filter: a null layer is skipped and empty lists do nothing. The layer
// pointer and both lists are reset at the end, so a second call has no effect.
void FilterManager::freeFilter(Filter& filter) {
    if (filter.layer != nullptr) {
        mContext->removeLayer(filter.layer);
        filter.layer->removeSource();
        delete filter.layer;
        filter.layer = nullptr;
    }
    // The layers inside let go of their sources first, then the compositions go (the
    // composition source before the composition it shows), then the template's sources.
    for (const std::string& name : filter.compNames) {
        if (RenderComp* comp = mContext->comp(name)) comp->clearLayerSource();
    }
    if (!filter.sourceIds.empty()) mContext->removeSource(filter.sourceIds.front(), true);
    for (const std::string& name : filter.compNames) mContext->removeComp(name, true);
    for (size_t i = 1; i < filter.sourceIds.size(); ++i) {
        mContext->removeSource(filter.sourceIds[i], true);
    }
    filter.compNames.clear();
    filter.sourceIds.clear();
}

void FilterManager::removeFilter(const std::string& id) {
    // Unknown ids are not queued, but a known one may be queued twice; clearRemovedFilter skips
    // the second copy.
    if (mFilters.count(id) != 0) mRemovalQueue.push_back(id);
}

void FilterManager::removeAll() {
    for (const auto& entry : mFilters) mRemovalQueue.push_back(entry.first);
}

RenderAVLayer* FilterManager::filterLayer(const std::string& id) const {
    auto found = mFilters.find(id);
    return found != mFilters.end() ? found->second.layer : nullptr;
}

void FilterManager::setFilterEnable(const std::string& id, bool enable) {
    if (RenderAVLayer* layer = filterLayer(id)) layer->setEnabled(enable);
}

void FilterManager::setFilterAlpha(const std::string& id, float alpha) {
    if (RenderAVLayer* layer = filterLayer(id)) layer->setAlpha(alpha);
}

float FilterManager::getFilterAlpha(const std::string& id) const {
    const RenderAVLayer* layer = filterLayer(id);
    return layer != nullptr ? layer->alpha() : 0.0f;
}

void FilterManager::place(const Filter& filter, double x, double y) {
    // The anchor is the filter's own centre, so x and y say where that centre lands on the output.
    // A 720x1280 filter on a 1080x1920 output gets anchor (360, 640) and scale 1.5 on both axes.
    // The axes are scaled separately, so another aspect ratio is stretched, and a size of zero
    // keeps scale 1.
    const double fw = filter.config->mainCompWidth();
    const double fh = filter.config->mainCompHeight();
    const double w = mContext->width(false);
    const double h = mContext->height(false);
    const double sx = fw > 0 ? w / fw : 1.0;
    const double sy = fh > 0 ? h / fh : 1.0;
    filter.layer->setTransform(
        Vec3T<float>(static_cast<float>(0.5 * fw), static_cast<float>(0.5 * fh), 0.0f),
        Vec3T<float>(static_cast<float>(x), static_cast<float>(y), 0.0f),
        Vec3T<float>(0.0f, 0.0f, 0.0f),
        Vec3T<float>(static_cast<float>(sx), static_cast<float>(sy), 1.0f));
}

void FilterManager::translateFilter(const std::string& id, float x, float y) {
    auto found = mFilters.find(id);
    if (found == mFilters.end()) return;
    place(found->second, 0.5 * mContext->width(false) + x, 0.5 * mContext->height(false) + y);
}

void FilterManager::translateFilter(const std::string& id, FilterTranslateDirection direction,
                                    float fraction) {
    auto found = mFilters.find(id);
    if (found == mFilters.end()) return;
    const double w = mContext->width(false);
    const double h = mContext->height(false);
    const double f = fraction;
    // The position is absolute, not added to the last one, and the other axis returns to the
    // centre. On an output 1080 wide, a horizontal fraction of 0.25 puts the centre at 0.75 * 1080
    // = 810. Any other direction value leaves the filter where it is.
    if (direction == FilterTranslateHorizontal) {
        place(found->second, (f + 0.5) * w, 0.5 * h);
    } else if (direction == FilterTranslateVertical) {
        place(found->second, 0.5 * w, (f + 0.5) * h);
    }
}

bool FilterManager::hasVisibleFilter() const {
    const float w = static_cast<float>(mContext->width(false));
    const float h = static_cast<float>(mContext->height(false));
    const float cx = 0.5f * w;
    const float cy = 0.5f * h;
    for (const auto& entry : mFilters) {
        const Filter& filter = entry.second;
        if (!filter.layer->enabled()) continue;
        // This must be the anchor that place uses, or the decomposed position would not be the
        // filter's centre.
        const Vec3T<float> anchor(0.5f * static_cast<float>(filter.config->mainCompWidth()),
                                  0.5f * static_cast<float>(filter.config->mainCompHeight()), 0.0f);
        Vec3T<float> position;
        QuaternionT<float> rotation;
        Vec3T<float> scale;
        filter.layer->getAETransform(false).decompose(anchor, position, rotation, scale);
        // The filter is taken to be as large as the output, which is what place makes it. On an
        // output 1080 wide, a filter slid right by a fraction of 1 has its centre at 1620, past
        // the limit of 540 + 1080 - 2 = 1618, and does not count.
        if (position.x <= cx + w - 2 && position.y <= cy + h - 2 && cx <= position.x + w &&
            cy <= position.y + h) {
            return true;
        }
    }
    return false;
}

void FilterManager::freeAll() {
    // freeFilter leaves the map itself alone, so the loop may run over it; the emptied entries go
    // afterwards. The queue is cleared too, as its ids no longer name anything.
    for (auto& entry : mFilters) freeFilter(entry.second);
    mFilters.clear();
    mRemovalQueue.clear();
}

void FilterManager::clearRemovedFilter(bool all) {
    // The application's thread changes the queue and the tree under the same lock.
    DrawLockHold hold(mContext);
    if (all) {
        freeAll();
        return;
    }
    while (!mRemovalQueue.empty()) {
        const std::string id = mRemovalQueue.front();
        mRemovalQueue.pop_front();
        auto found = mFilters.find(id);
        // The id may have been queued twice and freed by its first copy.
        if (found == mFilters.end()) continue;
        freeFilter(found->second);
        mFilters.erase(found);
    }
}

}  // namespace Tolvane::Core
