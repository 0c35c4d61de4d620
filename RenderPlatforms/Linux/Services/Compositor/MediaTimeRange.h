// A span of media time (start and duration) and exact sums and differences of media times with
// different timescales, as the compositor's ranges of input, watermarks and music need them.
#pragma once

#include <cstdint>
#include <numeric>

#include "Render/Foundation/MediaTime.h"

namespace Tolvane::Core {

// The sum of two times on a common timescale: the least common multiple of both when it fits,
// else the finer of the two (rounded). An invalid time counts as zero.
inline MediaTime addMediaTimes(const MediaTime& a, const MediaTime& b) {
    if (!a.isValid()) return b.isValid() ? b : MediaTime(0, 1);
    if (!b.isValid()) return a;
    if (a.timescale == b.timescale) return MediaTime(a.value + b.value, a.timescale);
    const int64_t common =
        std::lcm(static_cast<int64_t>(a.timescale), static_cast<int64_t>(b.timescale));
    if (common <= INT32_MAX) {
        return MediaTime(a.value * (common / a.timescale) + b.value * (common / b.timescale),
                         static_cast<int32_t>(common));
    }
    const int32_t scale = a.timescale > b.timescale ? a.timescale : b.timescale;
    return MediaTime::fromSeconds(a.seconds() + b.seconds(), scale);
}

inline MediaTime negateMediaTime(const MediaTime& a) {
    return a.isValid() ? MediaTime(-a.value, a.timescale) : MediaTime(0, 1);
}

inline MediaTime subtractMediaTimes(const MediaTime& a, const MediaTime& b) {
    return addMediaTimes(a, negateMediaTime(b));
}

struct MediaTimeRange {
    MediaTime start{0, 1};
    MediaTime duration{0, 1};

    MediaTimeRange() = default;
    MediaTimeRange(MediaTime s, MediaTime d) : start(s), duration(d) {}
    static MediaTimeRange fromSeconds(double startSeconds, double durationSeconds,
                                      int32_t timescale = 600000) {
        return MediaTimeRange(MediaTime::fromSeconds(startSeconds, timescale),
                              MediaTime::fromSeconds(durationSeconds, timescale));
    }

    MediaTime end() const { return addMediaTimes(start, duration); }
    bool operator==(const MediaTimeRange& o) const {
        return start == o.start && duration == o.duration;
    }
    bool operator!=(const MediaTimeRange& o) const { return !(*this == o); }
};

}  // namespace Tolvane::Core
