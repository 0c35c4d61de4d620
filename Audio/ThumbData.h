// The level pairs of one channel of a waveform summary, one pair per thumb sample, with its peak
// level worked out on demand.
#pragma once

#include <vector>

#include "Audio/MinMaxValue.h"

namespace Tolvane::Audio {

class ThumbData {
public:
    explicit ThumbData(int numThumbSamples = 0) { ensureSize(numThumbSamples); }

    // Grows (new pairs are 0, 0) or shrinks to n pairs.
    void ensureSize(int n) { mData.resize(static_cast<size_t>(std::max(0, n))); }
    int getSize() const { return static_cast<int>(mData.size()); }
    const MinMaxValue& getData(int index) const { return mData[static_cast<size_t>(index)]; }
    MinMaxValue* getData() { return mData.data(); }

    // Copies count pairs to startIndex on, growing when needed; the peak is worked out again.
    void write(const MinMaxValue* values, int startIndex, int count);
    // The smallest minimum and largest maximum over [start, end] (end clamped to the last pair);
    // the empty pair for an empty range or when the minimum found is not below the maximum.
    void getMinMax(int start, int end, MinMaxValue& result) const;
    // The largest magnitude of any stored level.
    int getPeak();
    void resetPeak() { mPeakLevel = -1; }

private:
    std::vector<MinMaxValue> mData;
    int mPeakLevel = -1;
};

}  // namespace Tolvane::Audio
