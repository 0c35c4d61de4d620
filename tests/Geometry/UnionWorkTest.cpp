// The measures of a union's work, on small cases worked out by hand, and the bounds they keep.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Geometry/UnionWork.h"

using namespace Tolvane::Core;
using Segment = EdgeCrossings::Segment;

namespace {

ClipperLib::Path rect(ClipperLib::cInt x0, ClipperLib::cInt y0, ClipperLib::cInt x1,
                      ClipperLib::cInt y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::vector<Segment> edges(const std::vector<ClipperLib::Path>& rings) {
    std::vector<Segment> out;
    for (const ClipperLib::Path& ring : rings) EdgeCrossings::AddRing(ring, out);
    return out;
}

// count bars 100 units wide and 100000 long across the plane, level or upright, 1000 apart.
std::vector<ClipperLib::Path> bars(int count) {
    std::vector<ClipperLib::Path> out;
    for (int i = 0; i < count; ++i) out.push_back(rect(0, i * 1000, 100000, i * 1000 + 100));
    for (int i = 0; i < count; ++i)
        out.push_back(rect(i * 1000 + 500, -500, i * 1000 + 600, 99500));
    return out;
}

}  // namespace

// Edges lying on one another: identical, collinear and overlapping by more than kMinShared,
// or a rounding apart; not those meeting end to end, nor parallel ones further apart.
TEST(UnionWork, CountsEdgesLyingOnOneAnother) {
    UnionWork work;
    double squared = 0.0;
    // Two identical squares: each edge lies on its copy, one pair on each of four lines.
    EXPECT_EQ(
        work.countOverlaps(edges({rect(0, 0, 10000, 10000), rect(0, 0, 10000, 10000)}), squared),
        4);
    EXPECT_DOUBLE_EQ(squared, 4.0);
    // Three rectangles along y = 0 and y = 5000: A from 0 to 10000, B from 5000 (overlapping A
    // and C), C from 10000 (meeting A end to end, sharing its upright edge at x = 10000). On
    // each level line A-B and B-C, on x = 10000 A-C: 5 pairs, 2^2 + 2^2 + 1^2 = 9.
    EXPECT_EQ(work.countOverlaps(edges({rect(0, 0, 10000, 5000), rect(5000, 0, 15000, 5000),
                                        rect(10000, 0, 20000, 5000)}),
                                 squared),
              5);
    EXPECT_DOUBLE_EQ(squared, 9.0);
    // Copies a unit or two apart count as one line; 1000 units apart, not at all; nor do
    // segments sharing less than kMinShared (here 10 units).
    const std::vector<Segment> near = {{{0, 0}, {40000, 1}},
                                       {{1, 2}, {40001, 0}},
                                       {{0, 1000}, {40000, 1000}},
                                       {{40000, 5}, {80000, 5}},
                                       {{39990, 3}, {50000, 3}}};
    EXPECT_EQ(work.countOverlaps(near, squared), 2);
    // Ten copies of one edge: 45 pairs on one line.
    std::vector<Segment> ten(10, Segment{{0, 0}, {30000, 20000}});
    EXPECT_EQ(work.countOverlaps(ten, squared), 45);
    EXPECT_DOUBLE_EQ(squared, 45.0 * 45.0);
}

// A grid of 20 level bars over 20 upright ones: each pair crosses at 4 points, 1600 in all.
// Under the even-odd rule every crossing may close a ring of the result (40 + 1600) and adds
// two points (160 + 3200).
TEST(UnionWork, CrossingsBoundTheResultsRingsAndPoints) {
    UnionWork work;
    work.begin();
    for (const ClipperLib::Path& bar : bars(20)) work.addOutline(bar);
    const UnionWork::Measures& m = work.finish(UnionWork::Rule::kEveryCrossing);
    EXPECT_EQ(m.passed, UnionWork::Passed::kNone);
    EXPECT_EQ(m.outlines, 40);
    EXPECT_EQ(m.points, 160);
    EXPECT_EQ(m.longest, 4);
    EXPECT_EQ(m.crossings, 1600);
    EXPECT_EQ(m.overlaps, 0);
    EXPECT_EQ(m.holes, 40 + 1600);
    EXPECT_EQ(m.resultPoints, 160 + 3200);
    EXPECT_DOUBLE_EQ(
        m.work, UnionWork::kPerOutline * 40 + m.sweep + UnionWork::kPerRingPoint * 1640.0 * 3360.0);
}

// Under the non-zero rule a crossing lies on the result's outline only with filled and empty
// area round it: 60 x 60 bars cross 14400 times, all on the outline of their grid; inside a
// square that covers them all, none is (the result is the square), and the sampled share
// leaves the bound of rings far below the crossings.
TEST(UnionWork, NonZeroCrossingsInsideTheFilledAreaCloseNoRing) {
    UnionWork work;
    work.begin();
    for (const ClipperLib::Path& bar : bars(60)) work.addOutline(bar);
    UnionWork::Measures open = work.finish(UnionWork::Rule::kNonZero);
    ASSERT_EQ(open.crossings, 14400);
    EXPECT_EQ(open.holes, 120 + 14400);

    work.begin();
    work.addOutline(rect(-1000, -1000, 101000, 101000));
    for (const ClipperLib::Path& bar : bars(60)) work.addOutline(bar);
    const UnionWork::Measures& covered = work.finish(UnionWork::Rule::kNonZero);
    EXPECT_EQ(covered.crossings, 14400);
    EXPECT_LT(covered.holes, 121 + 14400 / 100);
    EXPECT_LT(covered.work, open.work / 10);
}

// A band round a closed square of side 10000, half-width 5000, round joins with the tolerance
// 250: 4 points on each side, and at each corner an arc of a quarter turn in
// ceil(pi / 2 / acos(1 - 250 / 5000)) = 5 steps: 28 points, weighed as one outline.
TEST(UnionWork, BandsCountTheirArcsPoints) {
    UnionWork work;
    work.begin();
    work.addBand(rect(0, 0, 10000, 10000), true, 5000.0);
    const UnionWork::Measures& m = work.finish(UnionWork::Rule::kBand);
    EXPECT_EQ(m.outlines, 1);
    EXPECT_EQ(m.points, 28);
    EXPECT_DOUBLE_EQ(m.work, UnionWork::kPerOutline);
    // Square joins: the sides' points alone.
    work.begin();
    work.addBand(rect(0, 0, 10000, 10000), true, 5000.0, ClipperLib::jtSquare);
    EXPECT_EQ(work.finish(UnionWork::Rule::kBand).points, 8);
}

// Past a bound the measure names it and the work is infinite: 400 copies of one triangle lie on
// one another in 3 x 79800 pairs; more points than kMaxUnionPoints are not measured further.
TEST(UnionWork, BoundsNameTheMeasureThatPassed) {
    UnionWork work;
    work.begin();
    for (int i = 0; i < 400; ++i) work.addOutline({{0, 0}, {15000, 2000}, {4000, 12000}});
    const UnionWork::Measures& stacked = work.finish(UnionWork::Rule::kNonZero);
    EXPECT_EQ(stacked.passed, UnionWork::Passed::kOverlaps);
    EXPECT_EQ(stacked.overlaps, 3 * 79800);
    EXPECT_TRUE(std::isinf(stacked.work));
    EXPECT_STREQ(UnionWork::Name(stacked.passed), "edges lying on one another");
    EXPECT_DOUBLE_EQ(UnionWork::Bound(stacked.passed),
                     static_cast<double>(WorkLimits::kMaxUnionOverlaps));

    work.begin();
    ClipperLib::Path huge;
    for (int64_t i = 0; i <= WorkLimits::kMaxUnionPoints; ++i) huge.push_back({i, (i * 7) % 13});
    work.addOutline(huge);
    EXPECT_EQ(work.finish(UnionWork::Rule::kNonZero).passed, UnionWork::Passed::kPoints);
}

TEST(UnionWork, WindingOfOrientedEdges) {
    const std::vector<Segment> square = edges({rect(0, 0, 100, 100)});
    EXPECT_EQ(std::abs(UnionWork::Winding(square, 50, 50)), 1);
    EXPECT_EQ(UnionWork::Winding(square, 150, 50), 0);
    EXPECT_EQ(UnionWork::Winding(square, -50, 50), 0);
    std::vector<Segment> twice = square;
    twice.insert(twice.end(), square.begin(), square.end());
    EXPECT_EQ(std::abs(UnionWork::Winding(twice, 50, 50)), 2);
}
