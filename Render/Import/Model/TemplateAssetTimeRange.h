// A replaceable asset with the windows of template time in which it is seen.
#pragma once

#include <string>
#include <vector>

#include "Render/Import/Model/TemplateAsset.h"

namespace Tolvane::Core {

struct TemplateAssetTimeRange {
    struct TimeRange {
        double start = 0.0;   // seconds
        double end = 0.0;     // seconds, never less than start
        std::string layerId;  // the layer through which the asset is seen
    };

    TemplateAsset asset;
    std::vector<TimeRange> timeRanges;
};

}  // namespace Tolvane::Core
