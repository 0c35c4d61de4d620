// A media time as a rational number of seconds, value / timescale, the way containers store it.
// Frames and sample blocks carry one so that no rounding creeps in between the file's own clock
// and the caller's (a frame at 1001/30000 s stays exactly that).
#pragma once

#include <cmath>
#include <cstdint>

namespace Tolvane::Core {

struct MediaTime {
    int64_t value = 0;
    int32_t timescale = 0;  // 0: no time

    MediaTime() = default;
    MediaTime(int64_t v, int32_t scale) : value(v), timescale(scale) {}

    // The nearest time on the given timescale (halves away from zero).
    static MediaTime fromSeconds(double seconds, int32_t scale) {
        if (scale <= 0 || !std::isfinite(seconds)) return MediaTime();
        return MediaTime(static_cast<int64_t>(std::llround(seconds * scale)), scale);
    }

    bool isValid() const { return timescale > 0; }
    double seconds() const { return isValid() ? static_cast<double>(value) / timescale : 0.0; }

    // Exact comparison of two valid times, whatever their timescales. An invalid time counts as 0.
    int compare(const MediaTime& other) const {
        const __int128 a = static_cast<__int128>(value) * (other.isValid() ? other.timescale : 1);
        const __int128 b = static_cast<__int128>(other.value) * (isValid() ? timescale : 1);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    bool operator<(const MediaTime& o) const { return compare(o) < 0; }
    bool operator<=(const MediaTime& o) const { return compare(o) <= 0; }
    bool operator>(const MediaTime& o) const { return compare(o) > 0; }
    bool operator>=(const MediaTime& o) const { return compare(o) >= 0; }
    bool operator==(const MediaTime& o) const { return compare(o) == 0; }
    bool operator!=(const MediaTime& o) const { return compare(o) != 0; }
};

}  // namespace Tolvane::Core
