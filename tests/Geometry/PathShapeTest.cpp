/*
 * Checks how vector paths and shapes are read from JSON, built, measured, split and copied,
 * against values worked out by hand. JSON text goes through parse into Shape::addPathFromJson, and
 * the test then inspects the stored paths and their segments; the other tests call the builders
 * directly. Polygons made by rect and segmentCircle keep their last edge as the closed flag
 * instead of a segment, so their expected segment counts are one below the number of corners.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Geometry/Bezier.h"
#include "Render/Geometry/Path.h"
#include "Render/Geometry/Shape.h"

using namespace Tolvane::Core;

namespace {

JsonDocument parse(const char* text) {
    JsonDocument doc;
    doc.Parse(text);
    return doc;
}

// A four-point segment counts as a curve and a two-point one does not, so the count tells rounded
// corners from straight edges.
size_t bezierCount(const Path& path) {
    size_t n = 0;
    for (const auto& s : path.segments()) n += s->isBezier() ? 1 : 0;
    return n;
}

}  // namespace

// Four entries yield two paths. The second entry has only three-point segments, which are neither
// a line (two points) nor a cubic (four), and the fourth holds 1e40, beyond the largest float of
// about 3.4e38; an entry left without a usable segment adds no path.
TEST(MaskOutlineJson, ReadsHolesOpenFlagsAndSkipsBadSegments) {
    auto doc = parse(R"([
        {"hole": true, "open": false, "lines": [[[0,0],[10,0],[10,10],[0,10]]]},
        {"lines": [[[0,0],[1,1],[2,2]], [[5,5],[6,6],[7,7]]]},
        {"open": true, "hole": 1, "lines": [[[0,0],[5,0]], "x", [[9,9],[5,5]], [[1,1],[2,2],[3,3]]]},
        {"lines": [[[0,0],[1e40,0]]]}
    ])");
    Shape shape;
    shape.addPathFromJson(doc);
    ASSERT_EQ(shape.getPaths().size(), 2u);
    const Path& hole = *shape.getPaths()[0];
    EXPECT_TRUE(hole.isClosed());
    EXPECT_EQ(hole.getDirection(), kPath2DirectionHole);
    ASSERT_EQ(hole.segmentCount(), 1u);
    EXPECT_TRUE(hole.segments()[0]->isBezier());
    // Later segments continue from the pen: their own start points are not read.
    const Path& open = *shape.getPaths()[1];
    EXPECT_FALSE(open.isClosed());
    EXPECT_EQ(open.getDirection(), kPath2DirectionSolid);  // "hole": 1 is not the literal true
    // Of the four items in "lines", the string and the three-point segment are dropped without
    // ending the read, so the line to (5, 5) after the string still counts.
    ASSERT_EQ(open.segmentCount(), 2u);
    EXPECT_EQ(open.segments()[1]->startPoint(), Vec2T<float>(5, 0));
    EXPECT_EQ(open.getLastPoint(), Vec2T<float>(5, 5));

    Shape none;
    auto notArray = parse(R"({"lines": []})");
    none.addPathFromJson(notArray);
    EXPECT_TRUE(none.getPaths().empty());
}

TEST(Path, BuildersAndQueries) {
    Path path;
    path.moveTo({1, 1});
    path.moveTo({5, 5});  // ignored: the path is no longer fresh
    EXPECT_EQ(path.getFirstPoint(), Vec2T<float>(1, 1));

    // Two straight segments of lengths 1 and 3: fraction 0.5 is a third into the second.
    Path twoSegments;
    twoSegments.moveTo({0, 0});
    twoSegments.lineTo({1, 0});
    twoSegments.lineTo({4, 0});
    EXPECT_FLOAT_EQ(twoSegments.getLength(), 4.0f);
    // Half of the length 4 is 2 units: the first segment uses 1, and the remaining 1 of the second
    // one's 3 gives x = 1 + 1 = 2.
    Vec2T<float> p = twoSegments.getPointAt(0.5f);
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);

    // A cut at either end still returns two path objects, one of them without segments, so both
    // halves can be dereferenced.
    auto atStart = twoSegments.split(0.0f);
    EXPECT_EQ(atStart.first->segmentCount(), 0u);
    EXPECT_EQ(atStart.second->segmentCount(), 2u);
    auto atEnd = twoSegments.split(1.0f);
    EXPECT_EQ(atEnd.first->segmentCount(), 2u);
    EXPECT_EQ(atEnd.second->segmentCount(), 0u);
    auto middle = twoSegments.split(0.5f);
    EXPECT_NEAR(middle.first->getLength(), 2.0f, 1e-5f);
    EXPECT_NEAR(middle.second->getLength(), 2.0f, 1e-5f);
    EXPECT_NEAR(middle.second->getFirstPoint().x, 2.0f, 1e-5f);

    // The open polyline and its closed form get the same winding tag.
    auto open = Path::lineStrip({{0, 0}, {1, 0}, {1, 1}});
    auto closed = Path::lineStrip({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    open->setDirection();
    closed->setDirection();
    EXPECT_EQ(open->getDirection(), closed->getDirection());
    // One point makes no segment, and the result is null instead of an empty path; callers have to
    // check for it.
    EXPECT_EQ(Path::lineStrip({{0, 0}}), nullptr);
}

// The corner count is held to 3..100: asking for 2 gives a triangle with two stored edges, and
// asking for 500 gives 100 corners with 99.
TEST(Path, SegmentCircleClampsItsCornerCount) {
    const struct {
        int asked;
        size_t segments;
    } cases[] = {{2, 2}, {3, 2}, {6, 5}, {500, 99}};
    for (const auto& c : cases) {
        auto path = Path::segmentCircle({0, 0}, 10, c.asked);
        // The closing edge back to the start is implied by the closed flag.
        EXPECT_EQ(path->segmentCount(), c.segments) << c.asked;
        EXPECT_TRUE(path->isClosed());
        EXPECT_NEAR(path->segments().back()->lastPoint().distance({0, 0}), 10.0f, 1e-4f);
    }
}

TEST(Shape, RoundRectArcsAndEllipses) {
    Shape plain;
    // A radius as small as 0.05 counts as no rounding, so the plain rectangle is stored without
    // any curves.
    plain.roundRect(0, 0, 40, 40, 0.05f, kRoundRectAll);
    ASSERT_EQ(plain.getPaths().size(), 1u);
    EXPECT_EQ(plain.getPaths()[0]->segmentCount(), 3u);  // rect: three stored edges, closed
    EXPECT_EQ(bezierCount(*plain.getPaths()[0]), 0u);

    Shape round;
    round.roundRect(0, 0, 40, 40, 50, kRoundRectAll);
    const Path& path = *round.getPaths()[0];
    EXPECT_EQ(bezierCount(path), 4u);
    // Radius held at half the side: the first corner curve ends 20 below the top.
    EXPECT_EQ(path.getFirstPoint(), Vec2T<float>(20, 0));
    EXPECT_EQ(path.segments()[0]->lastPoint(), Vec2T<float>(0, 20));

    const struct {
        float a0, a1;
        size_t cubics;
    } arcs[] = {{0, 1.5707963f, 1}, {0, 6.2831855f, 4}, {0, 9.424778f, 4}};
    // One cubic spans a quarter turn. The last case asks for one and a half turns and still gets
    // four, because the sweep stops at a full circle.
    for (const auto& a : arcs) {
        auto shape = Shape::createArc(0, 0, 10, a.a0, a.a1, 2);
        EXPECT_EQ(shape->getPaths()[0]->segmentCount(), a.cubics);
    }

    auto circle = Shape::createCircle(50, 50, 10);
    RectT<float> box = circle->getBbox();
    EXPECT_NEAR(box.x, 40, 1e-3f);
    EXPECT_NEAR(box.width, 20, 1e-3f);
    // Circumference of the four-cubic circle is within 0.03% of 2 pi r.
    EXPECT_NEAR(circle->getLength(), 62.83f, 0.05f);
}

TEST(Shape, QuadToMarksTheShapeDirtyAndCopiesAreDeep) {
    Shape shape;
    shape.moveTo(0, 0);
    shape.lineTo(10, 0);
    // Reading the box before the curve is added matters: if quadTo left an earlier result in
    // place, the height would still be 0 below.
    EXPECT_FLOAT_EQ(shape.getBbox().height, 0.0f);
    shape.quadTo(10, 10, 0, 10);
    EXPECT_GT(shape.getBbox().height, 9.9f);

    // The copy is taken before the move and the duplicate after it, so their boxes start at 0 and
    // 100; shared path data would move the copy too.
    Shape copy(shape);
    shape.translate(100, 0);
    EXPECT_LT(copy.getBbox().x, 1.0f);
    auto dup = shape.duplicate();
    EXPECT_NEAR(dup->getBbox().x, 100.0f, 1e-4f);

    shape.appendPath(nullptr);  // logged, nothing else
    EXPECT_EQ(shape.getPaths().size(), 1u);
}
