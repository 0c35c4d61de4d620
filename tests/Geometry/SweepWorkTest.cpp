#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Render/Geometry/SweepWork.h"

using namespace Tolvane::Core;
using Segment = EdgeCrossings::Segment;

// The work by hand, its stop past the bound, and the refusal past the pairs' cap.
TEST(SweepWork, WeighsHeightsCrossingsAndPoints) {
    // An X: both edges active at y = 0 and none at y = 10, so the list counts 2 at the one
    // distinct height that has any (186 x 2), 2 at the crossing (y = 5) and 2 at each of the two
    // points at y = 0 (5 x 4): 394.
    const std::vector<Segment> x = {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}};
    std::vector<Segment> segments = x;
    EXPECT_DOUBLE_EQ(SweepWork::Estimate(segments, 1e12, 1000), 394.0);
    segments = x;
    EXPECT_TRUE(std::isinf(SweepWork::Estimate(segments, 393.0, 1000)));

    // 30 horizontal segments across 40 vertical ones: 1200 crossings, each where all 40
    // vertical edges are active; at the heights 0 and 400 the list counts 40 and 0, at the 30
    // levels' heights 40; points: 80 at y = 0 (40 each) and 60 level ends at 40 each.
    std::vector<Segment> grid;
    for (int i = 0; i < 30; ++i) grid.push_back({{0, i * 10 + 5}, {1000, i * 10 + 5}});
    for (int j = 0; j < 40; ++j) grid.push_back({{j * 20 + 3, 0}, {j * 20 + 3, 400}});
    segments = grid;
    const double heights = 40.0 + 30 * 40.0, crossings = 1200 * 40.0,
                 points = 40 * 40.0 + 60 * 40.0;
    EXPECT_DOUBLE_EQ(SweepWork::Estimate(segments, 1e12, 1 << 20),
                     186 * heights + crossings + 5 * points);
    segments = grid;
    EXPECT_EQ(SweepWork::Estimate(segments, 1e12, 10), -1.0);
    // Stopped on the way through the crossings: the heights and points alone fit.
    segments = grid;
    EXPECT_TRUE(
        std::isinf(SweepWork::Estimate(segments, 186 * heights + 5 * points + 100, 1 << 20)));
}
