/*
 * Straight segments are checked on small integer coordinates, so most expected values can be
 * worked out in the head. The tests go from evaluating one line, through finding a parameter for a
 * point, to splitting, moving and intersecting. Parameters run from 0 at the start to 1 at the
 * end, and several calls accept or return values beyond that range. Results come back through out
 * parameters or an appended list, which the caller has to clear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Render/Geometry/Bezier.h"
#include "Render/Geometry/Line.h"

using namespace Tolvane::Core;

TEST(Line, EvaluationBoxAndLength) {
    Line line(Vec2T<float>(4, 8), Vec2T<float>(1, 4));
    EXPECT_EQ(line.get(0.0f), Vec2T<float>(4, 8));
    EXPECT_EQ(line.get(1.0f), Vec2T<float>(1, 4));
    EXPECT_EQ(line.get(0.5f), Vec2T<float>(2.5f, 6));
    // 4 + 2 (-3) = -2 and 8 + 2 (-4) = 0.
    EXPECT_EQ(line.get(2.0f), Vec2T<float>(-2, 0));  // not clamped
    EXPECT_EQ(line.length(), 5.0f);
    const RectT<float> box = line.getBbox();
    // Position and size, not two corners: the smaller x and y come first although the line runs
    // toward them.
    EXPECT_EQ(box, RectT<float>(1, 4, 3, 4));
    EXPECT_EQ(line.point(7), Vec2T<float>());

    Line fromList(std::vector<Vec2T<float>>{{1, 1}, {2, 2}, {3, 3}});
    // A list longer than two points is cut to its first two.
    EXPECT_EQ(fromList.lastPoint(), Vec2T<float>(2, 2));
    Line empty;
    EXPECT_EQ(empty.startPoint(), Vec2T<float>());
}

TEST(Line, TForXIsTheSmoothstep) {
    Line line(0, 0, 10, 0);
    // At a quarter of the way, 3 (0.25)^2 - 2 (0.25)^3 = 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(line.getTForX(2.5f, 0), 0.15625f);
    EXPECT_EQ(line.getTForX(-1.0f, 0), -1.0f);
    EXPECT_EQ(line.getTForX(11.0f, 0), 2.0f);
    // The range has no tolerance: the nearest float below 0 is already outside, while both ends
    // belong to it.
    EXPECT_EQ(line.getTForX(std::nextafter(0.0f, -1.0f), 0), -1.0f);
    EXPECT_EQ(line.getTForX(0.0f, 0), 0.0f);
    EXPECT_EQ(line.getTForX(10.0f, 0), 1.0f);
    Line backwards(10, 0, 0, 0);
    EXPECT_FLOAT_EQ(backwards.getTForX(2.5f, 0), 1.0f - 0.15625f);
    // The markers follow the x axis, not the line's direction: x = 11 lies before this line's
    // start, yet gives 2 and not -1.
    EXPECT_EQ(backwards.getTForX(11.0f, 0), 2.0f);
}

TEST(Line, PointTestsAndProjection) {
    Line line(0, 0, 10, 0);
    float t = -1.0f;
    EXPECT_TRUE(line.on(Vec2T<float>(4, 0), &t, 1e-6f));
    EXPECT_FLOAT_EQ(t, 0.4f);
    EXPECT_FALSE(line.on(Vec2T<float>(4, 1), &t, 1e-6f));

    float distance = 0.0f;
    // The foot is not held to the segment: 12 / 10 gives t = 1.2, and the distance is measured to
    // the line extended.
    const Vec2T<float> foot = line.project(Vec2T<float>(12, 3), &t, &distance);
    EXPECT_EQ(foot, Vec2T<float>(12, 0));
    EXPECT_FLOAT_EQ(t, 1.2f);
    EXPECT_FLOAT_EQ(distance, 3.0f);
    EXPECT_EQ(line.normal(0.3f), Vec2T<float>(-0.0f, 1.0f));

    // A zero-length segment is a point: no division by zero.
    Line dot(2, 2, 2, 2);
    EXPECT_TRUE(dot.on(Vec2T<float>(2, 2), &t, 1e-6f));
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(dot.on(Vec2T<float>(3, 2), &t, 1e-6f));
    EXPECT_EQ(dot.project(Vec2T<float>(5, 6), &t, &distance), Vec2T<float>(2, 2));
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(distance, 5.0f);
}

TEST(Line, SplitSublineAndTransforms) {
    Line line(0, 0, 10, 0);
    line.setT1(0.2f);
    line.setT2(0.6f);
    auto halves = line.split(0.5f);
    EXPECT_EQ(halves.first->lastPoint(), Vec2T<float>(5, 0));
    // The split fraction applies within the line's own range: 0.2 + 0.5 (0.6 - 0.2) = 0.4, where
    // the first half ends and the second begins.
    EXPECT_FLOAT_EQ(halves.first->getT2(), 0.4f);
    EXPECT_FLOAT_EQ(halves.second->getT1(), 0.4f);
    EXPECT_EQ(halves.second->getT2(), 0.6f);
    // The source line is a temporary, gone after this statement, so the piece must not depend on
    // it.
    auto middle = Line(0, 0, 10, 0).subline(0.2f, 0.6f);
    EXPECT_NEAR(middle->startPoint().x, 2.0f, 1e-6);
    EXPECT_NEAR(middle->lastPoint().x, 6.0f, 1e-5);

    Line moved(0, 0, 10, 0);
    // Reading the box clears the dirty flag; without this the check after the empty offset would
    // prove nothing.
    moved.getBbox();
    moved.offset(Vec2T<float>());
    EXPECT_FALSE(moved.isDirty());
    moved.offset(Vec2T<float>(1, 2));
    EXPECT_TRUE(moved.isDirty());
    EXPECT_EQ(moved.getBbox(), RectT<float>(1, 2, 10, 0));
    // Rows of x, y and shift: (1, 2) goes to (2 * 1, 2 + 5) = (2, 7).
    moved.transform(AffineT<float>(2, 0, 0, 0, 1, 5));
    EXPECT_EQ(moved.startPoint(), Vec2T<float>(2, 7));
    moved.scale(0.5f);
    EXPECT_EQ(moved.startPoint(), Vec2T<float>(1, 3.5f));
    moved.rotate(Vec2T<float>(1, 3.5f), 90.0f);
    EXPECT_NEAR(moved.lastPoint().x, 1.0f, 1e-5);
    // The line is 10 long again after the stretch and the halving, and 90 degrees about its start
    // turn +x into +y.
    EXPECT_NEAR(moved.lastPoint().y, 3.5f + 10.0f, 1e-5);
}

TEST(Line, Intersections) {
    Line a(0, 0, 10, 10);
    Line b(0, 10, 10, 0);
    std::vector<Vec2T<float>> out;
    a.intersects(&b, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], Vec2T<float>(5, 5));
    Line parallel(0, 1, 10, 11);
    out.clear();
    a.intersects(&parallel, out);
    EXPECT_TRUE(out.empty());
    // Extended, the two lines would meet at (10, 10), but that is outside this segment, so it does
    // not count.
    Line apart(20, 0, 30, -10);
    a.intersects(&apart, out);
    EXPECT_TRUE(out.empty());

    // Against a curve the curve's parameter and the fraction along the line are reported.
    Bezier arch(Vec2T<float>(0, 0), Vec2T<float>(5, 10), Vec2T<float>(10, 0));
    Line across(0, 2.5f, 10, 2.5f);
    across.intersects(&arch, out);
    ASSERT_EQ(out.size(), 2u);
    // On the arch y = 20 t (1 - t) = 2.5 gives t = 0.146 and 0.854. As x = 10 t, the fractions
    // along the line are as far apart.
    EXPECT_NEAR(out[0].x + out[1].x, 1.0f, 1e-5);  // symmetric parameters
    EXPECT_NEAR(std::fabs(out[0].y - out[1].y), std::fabs(out[0].x - out[1].x), 1e-5);

    Line inside(1, 1, 3, 3);
    Line touching(2, 2, 4, 4);
    Line base(0, 0, 2, 2);
    // Partial overlap is enough: the boxes share the square from (1, 1) to (2, 2), though the
    // other line runs on to (3, 3).
    EXPECT_TRUE(base.overlaps(inside));
    EXPECT_FALSE(base.overlaps(touching));  // boxes that only touch do not overlap here
}
