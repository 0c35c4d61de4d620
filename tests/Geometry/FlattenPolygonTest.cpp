/*
 * These tests follow outlines from raw points to flattened paths, areas, offsets and edge strips,
 * and compare each result with values worked out by hand. Flattening comes first: a shape becomes
 * a list of points, whose count and orientation are checked. Polygon tests then cover the area,
 * the point test, the fixed-point round trip and the offset. The last test builds a textured rim
 * around a square. FlattenShape and PolygonEdgeBuilder objects are reused between steps, so each
 * step must reset what the previous one left behind.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Render/GPU/PolygonEdgeBuilder.h"
#include "Render/Geometry/FlattenShape.h"
#include "Render/Geometry/Polygon.h"
#include "Render/Geometry/Shape.h"

using namespace Tolvane::Core;

TEST(FlattenShape, ClosesRingsAndOrientsByWinding) {
    Shape square;
    square.moveTo(0, 0);
    square.lineTo(10, 0);
    square.lineTo(10, 10);
    square.lineTo(0, 10);
    square.lineTo(0, 0);
    FlattenShape flat;
    flat.flatten(&square, 1.0f);
    ASSERT_EQ(flat.getPaths().size(), 1u);
    // Five points go in, but the last repeats the first, so it is dropped and the path is marked
    // closed instead.
    EXPECT_EQ(flat.getPaths()[0].count, 4);
    EXPECT_TRUE(flat.getPaths()[0].closed);
    const float solidArea = flat.polyAreaS(0, 4);

    // The same outline tagged as a hole comes out with the opposite orientation.
    square.setBackPathDirection(kPath2DirectionHole);
    // Without the clear, points 0 to 3 would not be sure to belong to the second outline, and the
    // area is read from there.
    flat.clear();
    flat.flatten(&square, 1.0f);
    EXPECT_FLOAT_EQ(flat.polyAreaS(0, 4), -solidArea);
}

TEST(FlattenShape, CurvesSubdivideWithinTheTolerance) {
    Shape straight;
    straight.moveTo(0, 0);
    straight.bezierTo(3, 0, 6, 0, 9, 0);  // control points on the chord
    FlattenShape flat;
    flat.flatten(&straight, 1.0f);
    // Just the start and the end: a curve that is already flat gets no points in between.
    EXPECT_EQ(flat.getPaths()[0].count, 2);

    // Scale 0 never judges a piece flat: the curve adds no point at all.
    flat.clear();
    flat.flatten(&straight, 0.0f);
    EXPECT_EQ(flat.getPaths()[0].count, 1);

    auto circle = Shape::createCircle(0, 0, 100);
    flat.clear();
    flat.flatten(circle.get(), 1.0f);
    const PathCache& path = flat.getPaths()[0];
    // Sixteen equal chords would still sag 100 (1 - cos(pi / 16)) = 1.92 from the circle. The loop
    // below holds the points to the radius, not the chords between them.
    EXPECT_GT(path.count, 16);
    for (int i = 0; i < path.count; ++i) {
        const PathFlattenPoint& p = flat.getPoints()[static_cast<size_t>(path.first + i)];
        EXPECT_NEAR(std::hypot(p.x, p.y), 100.0f, 0.05f);
    }
}

TEST(Polygon, AreaInsideAndFixedPoint) {
    Polygon unit({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Polygon reversed({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    EXPECT_FLOAT_EQ(unit.getArea(), 1.0f);
    // Both windings give +1, so getArea drops the sign, unlike polyAreaS above.
    EXPECT_FLOAT_EQ(reversed.getArea(), 1.0f);
    EXPECT_EQ(Polygon().getArea(), 0.0f);
    EXPECT_FALSE(Polygon().isPointInside({0, 0}));

    Polygon square({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Points on an edge are decided by side: x = 10 on the right edge counts as inside, x = 0 on
    // the left edge as outside.
    EXPECT_TRUE(square.isPointInside({10, 5}));
    EXPECT_FALSE(square.isPointInside({0, 5}));
    EXPECT_TRUE(square.isPointInside({5, 5}));

    Polygon one({{1.237f, -2.519f}});
    // Scaled by 100 and cut toward zero: 123.7 becomes 123 and -251.9 becomes -251, not -252. The
    // way back therefore gives 1.23 and -2.51.
    EXPECT_EQ(one.privateScaledPoints().points()[0].X, 123);
    EXPECT_EQ(one.privateScaledPoints().points()[0].Y, -251);
    Polygon back;
    PolygonPrivateData::ConvertToPolygon(one.privateScaledPoints().points(), back);
    EXPECT_FLOAT_EQ(back.points()[0].x, 1.23f);
    EXPECT_FLOAT_EQ(back.points()[0].y, -2.51f);
}

TEST(Polygon, OffsetAndSelfOverlapSplit) {
    Polygon square({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::vector<std::unique_ptr<Polygon>> grown;
    square.expandPolygon(grown, 1.0f);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_NEAR(grown[0]->getArea(), 144.0f, 1e-3f);  // mitered: (-1, -1) to (11, 11)
    std::vector<std::unique_ptr<Polygon>> shrunk;
    square.expandPolygon(shrunk, -1.0f);
    ASSERT_EQ(shrunk.size(), 1u);
    // A negative offset shrinks: (1, 1) to (9, 9) is 8 x 8.
    EXPECT_NEAR(shrunk[0]->getArea(), 64.0f, 1e-3f);

    // A figure eight (bow tie) is two simple triangles.
    Polygon bowTie({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    std::vector<std::unique_ptr<Polygon>> pieces;
    bowTie.splitOverlapPolygon(pieces);
    ASSERT_EQ(pieces.size(), 2u);
    // The edges cross at (5, 5), leaving two triangles of base 10 and height 5, 25 each. They wind
    // opposite ways, so a signed area of the whole outline would be 0.
    EXPECT_NEAR(pieces[0]->getArea() + pieces[1]->getArea(), 50.0f, 1e-3f);

    // Coordinates beyond Clipper's range are clamped, never thrown at the caller.
    Polygon huge({{0, 0}, {1e30f, 0}, {0, 1e30f}});
    std::vector<std::unique_ptr<Polygon>> out;
    // Nothing is compared here: an exception leaving either call is what would fail the test.
    huge.expandPolygon(out, 1.0f);
    huge.splitOverlapPolygon(out);
}

TEST(PolygonEdgeBuilder, SquareRim) {
    // Counter-clockwise in a y-up frame.
    const std::vector<Vec2T<float>> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::vector<Vec3T<float>> coords{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    PolygonEdgeBuilder builder;
    builder.setEdgeWidth(2.0f);
    builder.setVertexBuffer(&square);
    builder.setTextureCoordsBuffer3(&coords);
    builder.build();
    // Ten vertices of 6 floats: two for each of the four corners, and the first two again to close
    // the strip.
    ASSERT_EQ(builder.result().size(), 60u);
    ASSERT_EQ(builder.innerVertices().size(), 4u);
    // A width of 2 moves this corner inward by 1.01 on each axis, half the width and 0.01 more;
    // the outer corner below moves outward by as much.
    EXPECT_NEAR(builder.innerVertices()[0].x, 1.01f, 1e-4f);
    EXPECT_NEAR(builder.innerVertices()[0].y, 1.01f, 1e-4f);
    EXPECT_NEAR(builder.outerVertices()[2].x, 101.01f, 1e-3f);
    EXPECT_NEAR(builder.outerVertices()[2].y, 101.01f, 1e-3f);
    const auto& r = builder.result();
    for (int k = 0; k < 12; ++k) EXPECT_EQ(r[48 + k], r[k]);  // vertices 8, 9 repeat 0, 1
    // The last float of a vertex tells the two sides of the strip apart: 0 on vertex 0, 1 on
    // vertex 1.
    EXPECT_EQ(r[5], 0.0f);
    EXPECT_EQ(r[11], 1.0f);

    // The buffers set earlier stay in place, so only the width changes. The 60 floats of the last
    // build must go too.
    builder.setEdgeWidth(0.0f);
    builder.build();
    EXPECT_TRUE(builder.result().empty());
    // The width is made valid again so that the short coordinate list, one entry for four
    // vertices, is the sole reason for an empty result.
    builder.setEdgeWidth(2.0f);
    const std::vector<Vec3T<float>> tooFew{{0, 0, 1}};
    builder.setTextureCoordsBuffer3(&tooFew);
    builder.build();
    EXPECT_TRUE(builder.result().empty());
}
