#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "RenderPlatforms/Linux/Services/Reverse/ReverseWindowPlan.h"

using Tolvane::Core::ReverseWindowPlan;

namespace {

// Times of `count` frames at `step` ticks apart.
std::vector<int64_t> evenTimes(size_t count, int64_t step) {
    std::vector<int64_t> times(count);
    for (size_t k = 0; k < count; ++k) times[k] = int64_t(k) * step;
    return times;
}

// The windows [start, end) read after the last frame, newest first.
std::vector<std::pair<size_t, size_t>> windows(const ReverseWindowPlan& plan, size_t count) {
    std::vector<std::pair<size_t, size_t>> result;
    for (size_t end = count - 1; end > 0;) {
        const size_t start = plan.windowStart(end);
        result.emplace_back(start, end);
        end = start;
    }
    return result;
}

using Windows = std::vector<std::pair<size_t, size_t>>;

TEST(ReverseWindowPlan, FiftyFramesAtAWholeRateReadTwentyFramesAtATime) {
    // Frame 49 comes from the first pass; then frames 29..48, 9..28 and 0..8.
    const auto times = evenTimes(50, 512);  // 30 fps on a 15360 Hz clock
    const ReverseWindowPlan plan(times, 15360, 30);
    EXPECT_EQ(windows(plan, 50), (Windows{{29, 49}, {9, 29}, {0, 9}}));
}

TEST(ReverseWindowPlan, WindowLengthFollowsTheWholePartOfTheRate) {
    struct Case {
        const char* name;
        double rate;
        int64_t step;  // ticks per frame on a 30000 Hz clock
        size_t end;
        size_t expectedStart;
    } cases[] = {
        // 29.97 fps: the window is 20/29 s = 20689.6 ticks; t[60] - that = 39370.4 ticks lies
        // in frame 39 (39 x 1001 = 39039), so the window holds 21 frames.
        {"29.97", 30000.0 / 1001, 1001, 60, 39},
        {"25 fps", 25, 1200, 60, 40},
        // A rate below 1 counts as 1: 20 s windows.
        {"0.5 fps", 0.5, 60000, 30, 20},
        {"no rate", 0, 30000, 30, 10},
        // Start lands exactly on a frame time: that frame is the window's first.
        {"exact", 30, 1000, 25, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto times = evenTimes(100, c.step);
        const ReverseWindowPlan plan(times, 30000, c.rate);
        EXPECT_EQ(plan.windowStart(c.end), c.expectedStart);
    }
}

TEST(ReverseWindowPlan, AWindowNeverHoldsMoreThanSixtyFrames) {
    // Nominally 30 fps, really 600 fps: 20/30 s holds 400 frames, which the window cannot.
    const auto times = evenTimes(1000, 50);  // 30000 Hz clock
    const ReverseWindowPlan plan(times, 30000, 30);
    const auto list = windows(plan, 1000);
    size_t covered = 0;
    for (const auto& w : list) {
        EXPECT_LE(w.second - w.first, ReverseWindowPlan::kMaxWindowFrames);
        EXPECT_GT(w.second, w.first);
        covered += w.second - w.first;
    }
    EXPECT_EQ(covered, 999u);  // every frame but the last, which the first pass holds
    EXPECT_EQ(list.front(), std::make_pair(size_t(939), size_t(999)));
    EXPECT_EQ(list.back().first, 0u);
}

TEST(ReverseWindowPlan, IrregularTimesKeepEveryFrameOnce) {
    // A variable-rate clip with a long pause: each window still starts at the frame shown at
    // its start time and the windows meet without gaps.
    const std::vector<int64_t> times = {0, 1, 2, 4, 5, 8, 9, 10, 13, 14, 60, 61, 62};  // 1/30 s
    const ReverseWindowPlan plan(times, 30, 30);
    EXPECT_EQ(windows(plan, times.size()), (Windows{{9, 12}, {0, 9}}));
    EXPECT_EQ(plan.windowStart(0), 0u);
    EXPECT_EQ(plan.windowStart(1), 0u);
}

}  // namespace
