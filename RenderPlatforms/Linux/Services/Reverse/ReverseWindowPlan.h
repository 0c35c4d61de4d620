// Where the windows of the second pass of a reversal begin. The clip is read backwards in
// windows of about 20 frames: the window that ends (exclusively) at frame e starts with the frame
// shown at max(t[e] - 20/r, 0), r being the nominal frame rate cut to a whole number (so 20 frames
// at 30 frames per second, 20/29 s at 29.97). A window never holds more than kMaxWindowFrames
// frames, whatever the real frame rate of a variable-rate clip: an overfull window is shortened
// at its start and the next window takes the frames before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tolvane::Core {

class ReverseWindowPlan {
public:
    // Frames of a window at the nominal rate.
    static constexpr int kWindowFrames = 20;
    // Decoded frames held at once by the second pass: the bound of a window.
    static constexpr size_t kMaxWindowFrames = 60;

    // frameTimes: increasing times of the frames on a clock of `timescale` ticks per second.
    ReverseWindowPlan(const std::vector<int64_t>& frameTimes, int32_t timescale, double frameRate);

    // First frame of the window that ends before frame `end` (1 <= end <= frame count); the
    // window is the frames [windowStart(end), end). 0 for end 0.
    size_t windowStart(size_t end) const;

private:
    const std::vector<int64_t>& mTimes;
    int64_t mTimescale;
    int64_t mWholeRate;
};

}  // namespace Tolvane::Core
