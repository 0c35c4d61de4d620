// Keys of decoded frames in the decode cache: a count of microseconds of source time, 64 bits
// wide so that any source time fits (a 32-bit count ends at 2147.48 s). Image sequences are keyed
// by image index (image i has the key i x 1,000,000); a still image always has key 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace Tolvane::Core {

// Truncates toward zero; times that are not finite or beyond +-10^12 s are clamped.
inline int64_t SourceFrameKey(double seconds) {
    constexpr double kLimit = 1e12;
    if (!std::isfinite(seconds)) return 0;
    if (seconds > kLimit) seconds = kLimit;
    if (seconds < -kLimit) seconds = -kLimit;
    return static_cast<int64_t>(seconds * 1000000.0);
}

// One frame a source needs: its key and the exact source time it was asked for, which is what
// the decoder reads, so that a prefetched frame is the frame the source would decode itself
// (a time exactly on a frame boundary must not fall back to the previous frame by truncation).
struct SourceFrameRequest {
    int64_t key = 0;
    double seconds = 0.0;
    bool operator<(const SourceFrameRequest& other) const { return key < other.key; }
};

using SourceFrameRequests = std::vector<SourceFrameRequest>;

}  // namespace Tolvane::Core
