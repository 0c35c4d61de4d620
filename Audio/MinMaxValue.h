// One level pair of a waveform summary: the smallest and largest sample of a stretch as signed
// 8-bit levels (a sample of 1.0 is level 127). The empty pair is (1, 0): its minimum is not below
// its maximum.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Audio/Range.h"

namespace Tolvane::Audio {

struct MinMaxValue {
    int8_t minValue = 0;
    int8_t maxValue = 0;

    static MinMaxValue empty() { return {1, 0}; }
    bool isNonEmpty() const { return maxValue > minValue; }

    // Each end times 127, rounded to the nearest integer (ties to even) and clamped to -128..127;
    // a pair that comes out equal is widened by one level (upwards, or downwards at 127).
    static MinMaxValue fromRange(const Range<float>& range) {
        MinMaxValue v;
        v.minValue = toLevel(range.start);
        v.maxValue = toLevel(range.end);
        if (v.minValue == v.maxValue) {
            if (v.maxValue < 127) {
                ++v.maxValue;
            } else {
                --v.minValue;
            }
        }
        return v;
    }

private:
    static int8_t toLevel(float value) {
        const float level = std::nearbyint(value * 127.0f);
        if (!(level == level)) return 0;  // not a number
        return static_cast<int8_t>(std::clamp(level, -128.0f, 127.0f));
    }
};

}  // namespace Tolvane::Audio
