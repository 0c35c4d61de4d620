/*
 * Copies a core asset and its time ranges into the platform handle, with a new asset object per
 * call, so holders of the earlier one keep their values.
 */
#include "tolvane/TLTemplateAssetTimeRange.h"

#include "Render/Import/Model/TemplateAssetTimeRange.h"

void TLTemplateAssetTimeRange::setValue(const Tolvane::Core::TemplateAssetTimeRange* record) {
    if (!record) return;
    mAsset = std::make_shared<TLTemplateAsset>();
    mAsset->setValue(&record->asset);
    mTimeRanges.clear();
    for (const auto& range : record->timeRanges) mTimeRanges.push_back({range.start, range.end});
}
