/*
 * Carries a visibility window down a chain of nested layers and turns the collected windows into
 * time ranges per asset. A walk starts from a window for the main composition, calls child for
 * each nested layer, which composes the time mapping and clips the span, and can use isVisible to
 * drop empty results. Collect then looks windows up by asset key.
 */
#include "Render/Import/TimeRangeWindow.h"

#include <algorithm>

#include "Render/Foundation/ZeSeconds.h"

namespace Tolvane::Core {

// A reversed layer fits these formulas with a negative duration. In a parent 0..10 of scale 1,
// inPoint 8, duration -5 and stretch -1 give from 8, to 3 and scale -1.
TimeRangeWindow TimeRangeWindow::child(double inPoint, double duration, double startTime,
                                       double stretch, const std::string& id) const {
    const double start = offset + scale * inPoint;
    const double end = offset + scale * (inPoint + duration);
    TimeRangeWindow window;
    // Clip the layer's span to the parent window; which ends meet depends on the directions in
    // which the parent and the layer run.
    if (scale > 0.0 && stretch > 0.0) {
        window.from = std::max(start, from);
        window.to = std::min(end, to);
    } else if (scale > 0.0) {
        window.from = std::min(start, to);
        window.to = std::max(end, from);
    } else if (stretch > 0.0) {
        window.from = std::min(start, from);
        window.to = std::max(end, to);
    } else {
        window.from = std::max(start, to);
        window.to = std::min(end, from);
    }
    window.offset = offset + scale * startTime;
    window.scale = scale * stretch;
    window.layerId = id;
    return window;
}

bool TimeRangeWindow::isVisible() const {
    // A layer wholly outside its parent ends with crossed bounds, such as from 6 and to 5 at scale
    // 1, and fails here.
    return (scale > 0.0 && to - from > 0.01) || (scale < 0.0 && from - to > 0.01);
}

std::vector<TemplateAssetTimeRange> TimeRangeWindow::Collect(
    const std::vector<TemplateAsset>& replaceable, const WindowMap& windows) {
    std::vector<TemplateAssetTimeRange> result;
    result.reserve(replaceable.size());
    for (const TemplateAsset& asset : replaceable) {
        TemplateAssetTimeRange record;
        auto found = windows.find(asset.key);
        if (found != windows.end()) {
            record.asset = asset;
            for (const TimeRangeWindow& window : found->second) {
                TemplateAssetTimeRange::TimeRange range;
                range.start = std::min(window.from, window.to);
                range.end = std::max(window.from, window.to);
                range.layerId = window.layerId;
                // Equal ranges from different layers collapse into one, which keeps the layerId of
                // the first.
                bool seen = std::any_of(record.timeRanges.begin(), record.timeRanges.end(),
                                        [&](const auto& other) {
                                            return ZeSecondsEqual(other.start, range.start, true) &&
                                                   ZeSecondsEqual(other.end, range.end, true);
                                        });
                if (!seen) record.timeRanges.push_back(std::move(range));
            }
        }
        result.push_back(std::move(record));
    }
    return result;
}

}  // namespace Tolvane::Core
