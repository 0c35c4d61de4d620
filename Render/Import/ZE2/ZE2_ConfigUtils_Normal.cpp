/*
 * Reads a template built around one main composition and finds when each replaceable asset can be
 * seen. The constructor reads the main name first, then the compositions, which are compared with
 * it, and then the assets. The time ranges are worked out on request by a walk from the main
 * composition, which narrows a window at each layer and follows composition assets down into the
 * map of compositions.
 */
#include "Render/Import/ZE2/ZE2_ConfigUtils_Normal.h"

#include <algorithm>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"

namespace Tolvane::Core {

ZE2_ConfigUtils_Normal::ZE2_ConfigUtils_Normal(const std::string& text, JsonDocument& doc,
                                               const ReaderOptions& options) {
    if (options.metadataOnly) {
        mContent = text;
        loadSimple(doc);
        return;
    }
    if (options.prefixNames) {
        mContent = resolveConflict(
            doc, [&doc](const ValuePrefixer& prefixValue, const CompPrefixer& prefixComps) {
                // "main" refers to a composition by name, so it needs the same prefix as "comps";
                // otherwise parseComps() would find no main composition.
                if (JsonValue* main = JsonReader::Find(doc, "main")) prefixValue(*main);
                prefixComps("comps");
            });
    } else {
        mContent = text;
    }
    loadSimple(doc);
    JsonReader::GetString(doc, "main", mMainCompName);
    if (const JsonValue* comps = JsonReader::GetArray(doc, "comps")) parseComps(*comps);
    parseAssets(doc);
}

ZE2_ConfigUtils_Normal::ZE2_ConfigUtils_Normal(const ZE2_ConfigUtils_Normal& other) = default;
ZE2_ConfigUtils_Normal::~ZE2_ConfigUtils_Normal() = default;

void ZE2_ConfigUtils_Normal::parseComps(const JsonValue& comps) {
    for (const auto& element : comps.GetArray()) {
        if (!element.IsObject()) continue;
        std::shared_ptr<CompData> comp = parseComp(element);
        mComps.emplace(comp->name, comp);  // the first composition of a name stays
        if (comp->name != mMainCompName) continue;
        // The main composition gives the template its length, size and background.
        mMainComp = comp;
        comp->isMain = true;
        // Until this runs the reader has no main composition to start from, and the time ranges
        // are collected from an empty map.
        mFrameCount = FrameCountOf(comp->duration);
        if (const JsonValue* size = JsonReader::Find(element, "size"))
            ReadSize(*size, mWidth, mHeight);
        std::string bg;
        if (JsonReader::GetString(element, "bg", bg)) mBackgroundColor = ColorT<float>(bg);
    }
}

TemplateAsset ZE2_ConfigUtils_Normal::getAssetByUIKey(const std::string& uiKey) {
    auto asset = assetForUIKey(uiKey);
    return asset ? *asset : TemplateAsset();
}

std::vector<TemplateAssetTimeRange> ZE2_ConfigUtils_Normal::getReplaceableAssetTimeRange() {
    TimeRangeWindow::WindowMap windows;
    if (mMainComp) {
        TimeRangeWindow root;
        // The outermost window ends with the template, and the guard carries one budget of layer
        // visits and windows for the whole walk.
        root.to = getDuration();
        CompositionWalkGuard guard(TimeRangeWindow::kMaxLayerVisits, TimeRangeWindow::kMaxWindows);
        sourceTimeRange(*mMainComp, windows, root, guard);
    }
    return TimeRangeWindow::Collect(getReplaceableAsset(), windows);
}

void ZE2_ConfigUtils_Normal::sourceTimeRange(const CompData& comp,
                                             TimeRangeWindow::WindowMap& windows,
                                             const TimeRangeWindow& parent,
                                             CompositionWalkGuard& guard) const {
    // There is no done set here, because a composition shown by two layers is seen at two
    // different times and needs both walks. Ten levels with two such layers each would already
    // mean 2^10 = 1024 walks of the lowest one, hence the guard's budgets.
    if (!guard.enter(&comp, comp.name)) return;
    for (const auto& layer : comp.layers) {
        // Leaves the loop rather than the method, so that leave() still pairs with the enter()
        // above.
        if (!guard.takeStep()) break;
        if (layer->source.empty()) continue;
        TimeRangeWindow window = parent.child(layer->inPoint, layer->duration, layer->startTime,
                                              layer->stretch, layer->id);
        // An invisible layer also hides whatever is nested in it, so the descent is skipped too.
        if (!window.isVisible()) continue;
        if (!guard.takeResult()) break;
        windows[layer->source].push_back(window);
        auto asset = mCompAssets.find(layer->source);
        if (asset == mCompAssets.end()) continue;
        auto nested = mComps.find(asset->second->name);
        // The layer's own window becomes the parent, so nested times are placed and limited by
        // each layer on the way down.
        if (nested != mComps.end()) sourceTimeRange(*nested->second, windows, window, guard);
    }
    guard.leave();
}

}  // namespace Tolvane::Core
