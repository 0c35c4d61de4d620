#include <gtest/gtest.h>

#include <vector>

#include "Render/Geometry/EdgeCrossings.h"

using namespace Tolvane::Core;
using Segment = EdgeCrossings::Segment;

// Proper crossings only, copies counted with their number, counting capped.
TEST(EdgeCrossings, CountsProperCrossings) {
    // 30 horizontal segments across 40 vertical ones: 1200 crossings.
    std::vector<Segment> grid;
    for (int i = 0; i < 30; ++i) grid.push_back({{0, i * 10 + 5}, {1000, i * 10 + 5}});
    for (int j = 0; j < 40; ++j) grid.push_back({{j * 20 + 3, 0}, {j * 20 + 3, 400}});
    std::vector<Segment> segments = grid;
    EXPECT_EQ(EdgeCrossings::Count(segments, 1 << 20, 1 << 20), 1200);
    // Stopped past the cap; refused untested past the pairs' cap.
    segments = grid;
    EXPECT_EQ(EdgeCrossings::Count(segments, 100, 1 << 20), 101);
    segments = grid;
    EXPECT_EQ(EdgeCrossings::Count(segments, 1 << 20, 10), -1);

    // Touching at an end, running along one another, meeting at a corner: no crossing.
    std::vector<Segment> touching = {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{5, 0}, {5, 8}},
                                     {{2, 0}, {8, 0}},  {{20, 0}, {30, 10}}, {{30, 10}, {40, 0}}};
    EXPECT_EQ(EdgeCrossings::Count(touching, 100, 100), 0);

    // Three copies of one edge, five of another that crosses it: fifteen.
    std::vector<Segment> copies;
    for (int i = 0; i < 3; ++i) copies.push_back({{0, 0}, {10, 7}});
    for (int i = 0; i < 5; ++i) copies.push_back({{10, 0}, {0, 9}});
    EXPECT_EQ(EdgeCrossings::Count(copies, 100, 100), 15);

    // A ring's own edges: a bow tie crosses itself once (at the corner of four cells).
    std::vector<Segment> bowTie;
    EdgeCrossings::AddRing({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, bowTie);
    EXPECT_EQ(EdgeCrossings::Count(bowTie, 100, 100), 1);
}
