#include "RenderPlatforms/Linux/Services/Reverse/ReverseWindowPlan.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

ReverseWindowPlan::ReverseWindowPlan(const std::vector<int64_t>& frameTimes, int32_t timescale,
                                     double frameRate)
    : mTimes(frameTimes),
      mTimescale(std::max<int32_t>(1, timescale)),
      // A rate below one frame per second (or none) would make the window endless.
      mWholeRate(std::isfinite(frameRate) && frameRate >= 1 ? static_cast<int64_t>(frameRate) : 1) {
}

size_t ReverseWindowPlan::windowStart(size_t end) const {
    if (end == 0 || end > mTimes.size()) return 0;
    // The window starts at s = t[end] - 20 / r seconds (not before 0); its first frame is the
    // last one whose time is at or before s. Compared as t * r <= t[end] * r - 20 * timescale so
    // that no rounding enters.
    const int64_t endTime = end < mTimes.size() ? mTimes[end] : mTimes.back() + 1;
    const __int128 limit = static_cast<__int128>(endTime) * mWholeRate -
                           static_cast<__int128>(kWindowFrames) * mTimescale;
    size_t start = 0;
    if (limit > 0) {
        // First frame after s, then one back.
        const auto after =
            std::upper_bound(mTimes.begin(), mTimes.begin() + static_cast<std::ptrdiff_t>(end),
                             limit, [this](__int128 value, int64_t t) {
                                 return value < static_cast<__int128>(t) * mWholeRate;
                             });
        const size_t firstAfter = static_cast<size_t>(after - mTimes.begin());
        start = firstAfter > 0 ? firstAfter - 1 : 0;
    }
    const size_t earliest = end > kMaxWindowFrames ? end - kMaxWindowFrames : 0;
    return std::min(std::max(start, earliest), end - 1);
}

}  // namespace Tolvane::Core
