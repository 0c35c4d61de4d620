// The window of template time in which a source is seen through a chain of layers, used by the
// readers' walks that compute the time ranges of replaceable assets.
//
// A window maps the source's local time onto main-composition seconds: the source's time 0 falls
// at `offset`, one source second takes `scale` main seconds (negative when time runs backwards),
// and the visible part lies between `from` and `to`, given in the order of the source's own time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Import/Model/TemplateAssetTimeRange.h"

namespace Tolvane::Core {

struct TimeRangeWindow {
    // Most windows one walk collects. Nested compositions that use each other several times make
    // the number of windows grow exponentially with the nesting; real templates have dozens.
    static constexpr size_t kMaxWindows = 10000;
    // Most layers one walk looks at, visible or not.
    static constexpr size_t kMaxLayerVisits = 1000000;

    double offset = 0.0;
    double from = 0.0;
    double to = 0.0;
    double scale = 1.0;
    std::string layerId;

    // The window of a layer inside this one. In seconds of the layer's parent composition: the
    // layer is visible from inPoint for `duration`, its source's time 0 lies at startTime, and its
    // time stretch is `stretch`.
    TimeRangeWindow child(double inPoint, double duration, double startTime, double stretch,
                          const std::string& id) const;

    // A window counts when it is longer than 10 ms in the direction of its scale.
    bool isVisible() const;

    using WindowMap = std::map<std::string, std::vector<TimeRangeWindow>>;

    // One record per replaceable asset, in order: the asset with one range per distinct window of
    // its key (equal within 1e-6 s counts as the same), or an empty record when the key has no
    // window.
    static std::vector<TemplateAssetTimeRange> Collect(
        const std::vector<TemplateAsset>& replaceable, const WindowMap& windows);
};

}  // namespace Tolvane::Core
