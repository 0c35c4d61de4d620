// A replaceable asset with the windows of template time, in seconds, in which it is seen.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "tolvane/TLTemplateAsset.h"

namespace Tolvane::Core {
struct TemplateAssetTimeRange;
}

class TLTemplateAssetTimeRange {
public:
    using Range = std::array<double, 2>;  // start, end in seconds; start <= end

    TLTemplateAssetTimeRange() = default;

    // A new asset from the record's row and one [start, end] per time range, in order.
    void setValue(const Tolvane::Core::TemplateAssetTimeRange* record);

    const std::shared_ptr<TLTemplateAsset>& asset() const { return mAsset; }
    void setAsset(std::shared_ptr<TLTemplateAsset> asset) { mAsset = std::move(asset); }
    const std::vector<Range>& timeRanges() const { return mTimeRanges; }
    void setTimeRanges(std::vector<Range> ranges) { mTimeRanges = std::move(ranges); }

private:
    std::shared_ptr<TLTemplateAsset> mAsset;
    std::vector<Range> mTimeRanges;
};
