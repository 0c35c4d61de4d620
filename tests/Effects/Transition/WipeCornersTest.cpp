// Where the wipes start and which corner pairs measure their reach, for each of the three
// tables, in each quadrant of the direction angle, on a 200 x 100 draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Render/Effects/Transition/WipeCorners.h"

using namespace Tolvane::Core;

// Each table is probed at 10, 100, 190 and 280 degrees, one angle per quadrant, so a start corner
// taken from a neighbouring quadrant shows up. Width and height differ, so swapped extents cannot
// pass unnoticed.
TEST(WipeCorners, StartPointAndCornerPairsByTableAndQuadrant) {
    const float W = 200, H = 100;
    const Vec4T<float> across(W, 0, 0, H);
    const Vec4T<float> diagonal(0, 0, W, H);
    const struct {
        WipeCornerTable table;
        double degrees;
        float startX, startY;
    } cases[] = {
        {WipeCornerTable::kLinearWipe, 10, 0, H},
        {WipeCornerTable::kLinearWipe, 100, W, H},
        {WipeCornerTable::kLinearWipe, 190, W, 0},
        {WipeCornerTable::kLinearWipe, 280, 0, 0},
        {WipeCornerTable::kAdobeWipe, 10, 0, H},
        {WipeCornerTable::kAdobeWipe, 100, 0, 0},
        {WipeCornerTable::kAdobeWipe, 190, W, 0},
        {WipeCornerTable::kAdobeWipe, 280, W, H},
        {WipeCornerTable::kBlinds, 10, 0, H},
        {WipeCornerTable::kBlinds, 100, W, H},
        {WipeCornerTable::kBlinds, 190, W, 0},
        {WipeCornerTable::kBlinds, 280, 0, 0},
        // Folded: -270 is 90, 730 is 10.
        {WipeCornerTable::kAdobeWipe, -270, 0, 0},
        {WipeCornerTable::kLinearWipe, 730, 0, H},
    };
    for (const auto& c : cases) {
        const WipeCorners corners = WipeCorners::Compute(c.table, c.degrees, W, H);
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.table) << " at " << c.degrees);
        ASSERT_TRUE(corners.valid);
        EXPECT_EQ(corners.start.x, c.startX);
        EXPECT_EQ(corners.start.y, c.startY);
        // The integer division truncates to a quadrant index: 280 gives 3, while 730 folds to 10
        // and gives 0. The parity of that index picks the expected pair, and it does so alike for
        // the three tables.
        const int quadrant = static_cast<int>(WipeCorners::FoldAngle(c.degrees)) / 90;
        const Vec4T<float>& first = quadrant % 2 == 0 ? across : diagonal;
        const Vec4T<float>& second = quadrant % 2 == 0 ? diagonal : across;
        // The x component tells the pairs apart, 200 for across and 0 for diagonal; w is the
        // height, 100, in both.
        EXPECT_EQ(corners.corner.x, first.x);
        EXPECT_EQ(corners.corner.w, first.w);
        EXPECT_EQ(corners.corner2.x, second.x);
        EXPECT_EQ(corners.corner2.w, second.w);
    }
}

TEST(WipeCorners, AnglesFoldIntoOneTurn) {
    const struct {
        double degrees;
        float folded;
    } cases[] = {{0, 0}, {360, 0}, {-90, 270}, {450, 90}, {-1e-20, 0}, {359.5, 359.5}};
    // The comparison is exact. For -1e-20, adding 360 rounds to 360 itself, so the fold has to
    // bring that result back to 0 to stay below a full turn.
    for (const auto& c : cases) EXPECT_EQ(WipeCorners::FoldAngle(c.degrees), c.folded) << c.degrees;
    // NaN lies in no quadrant, so Compute has to report it through valid.
    EXPECT_FALSE(WipeCorners::Compute(WipeCornerTable::kAdobeWipe,
                                      std::numeric_limits<double>::quiet_NaN(), 10, 10)
                     .valid);
}
