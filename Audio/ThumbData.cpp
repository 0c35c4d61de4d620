/*
 * Keeps min/max pairs and answers range and peak queries over them. The peak is cached: a write
 * marks it unknown with -1, and the next getPeak scans every pair once and stores the result.
 */
#include "Audio/ThumbData.h"

#include <algorithm>
#include <cstdlib>

namespace Tolvane::Audio {

void ThumbData::write(const MinMaxValue* values, int startIndex, int count) {
    resetPeak();
    if (startIndex < 0 || count <= 0) return;
    if (startIndex + count > getSize()) ensureSize(startIndex + count);
    std::copy(values, values + count, mData.begin() + startIndex);
}

void ThumbData::getMinMax(int start, int end, MinMaxValue& result) const {
    if (start >= 0) {
        end = std::min(end, getSize() - 1);
        if (start <= end) {
            // Starting from the opposite ends of int8_t lets the first pair replace both: pairs
            // (-3, 4) and (-10, 2) give -10 and 4.
            int8_t lowest = 127, highest = -128;
            for (int i = start; i <= end; ++i) {
                lowest = std::min(lowest, mData[static_cast<size_t>(i)].minValue);
                highest = std::max(highest, mData[static_cast<size_t>(i)].maxValue);
            }
            if (lowest < highest) {
                result.minValue = lowest;
                result.maxValue = highest;
                return;
            }
        }
    }
    result = MinMaxValue::empty();
}

int ThumbData::getPeak() {
    if (mPeakLevel < 0) {
        int peak = 0;
        for (const MinMaxValue& v : mData) {
            // Widened to int first, because the magnitude of -128 is 128, which int8_t cannot
            // hold.
            peak = std::max(peak, std::max(std::abs(static_cast<int>(v.minValue)),
                                           std::abs(static_cast<int>(v.maxValue))));
        }
        mPeakLevel = peak;
    }
    return mPeakLevel;
}

}  // namespace Tolvane::Audio
