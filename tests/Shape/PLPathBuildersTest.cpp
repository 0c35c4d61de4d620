// Paths made in code: static constructors, arcs, rounded corners and the curve fit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Render/Shape/PLPath.h"

using namespace Tolvane::Core;

namespace {

constexpr double kPi = 3.14159265358979;

// The command list holds one entry per segment, so this counts the curved segments of a path, not
// its points.
size_t cubics(const PLPath& path) {
    size_t n = 0;
    for (int c : path.pathValue().commands) n += c == PLPathData::kCommandCubic ? 1 : 0;
    return n;
}

}  // namespace

TEST(PLPathBuilders, SegmentCircleClampsItsCountAndStartsAbove) {
    // A count of 2 is raised to 3 here, and 1000 below is cut to 100. With y growing downwards,
    // the first point at y = 0 - 10 is the top of the circle.
    auto triangle = PLPath::segmentCircle({0, 0}, 10, 2);
    EXPECT_EQ(triangle->pathValue().points.size(), 3u);
    EXPECT_TRUE(triangle->isClosed());
    EXPECT_NEAR(triangle->pathValue().points[0].vertex.y, -10.0, 1e-9);
    auto many = PLPath::segmentCircle({0, 0}, 10, 1000);
    EXPECT_EQ(many->pathValue().points.size(), 100u);
}

TEST(PLPathBuilders, EllipseStartsLeftmostAndTurnsUp) {
    auto e = PLPath::ellipse({10, 20}, 5, 3);
    const auto& p = e->pathValue().points;
    ASSERT_GE(p.size(), 4u);
    EXPECT_DOUBLE_EQ(p[0].vertex.x, 5.0);
    EXPECT_DOUBLE_EQ(p[0].vertex.y, 20.0);
    // 17 is 20 - 3, the top of the ellipse, so the contour goes from the left up and over.
    EXPECT_DOUBLE_EQ(p[1].vertex.y, 17.0);
    EXPECT_EQ(cubics(*e), 4u);
    EXPECT_TRUE(e->isClosed());
}

TEST(PLPathBuilders, LineStripAndLine) {
    // Empty input gives null rather than an empty path, so callers must check before
    // dereferencing; one point already gives a path.
    EXPECT_EQ(PLPath::lineStrip({}), nullptr);
    auto strip = PLPath::lineStrip({{0, 0}, {5, 5}});
    auto line = PLPath::line({0, 0}, {5, 5});
    ASSERT_EQ(strip->pathValue().points.size(), line->pathValue().points.size());
    EXPECT_EQ(strip->pathValue().points[1].vertex.x, line->pathValue().points[1].vertex.x);
    EXPECT_FALSE(strip->isClosed());
    EXPECT_EQ(PLPath::lineStrip({{1, 1}})->pathValue().points.size(), 1u);
}

TEST(PLPathBuilders, ArcSegmentsByDirection) {
    PLPath ccw;
    ccw.moveTo({10, 0});
    // The last argument picks the direction. With 2 the arc sweeps the full 270 degrees, one cubic
    // per quarter turn; with 1, below, the same two angles leave only the other 90 degrees, so one
    // cubic.
    ccw.arc(0, 0, 10, 0.0f, static_cast<float>(1.5 * kPi), 2);
    EXPECT_EQ(cubics(ccw), 3u);
    PLPath cw;
    cw.moveTo({10, 0});
    cw.arc(0, 0, 10, 0.0f, static_cast<float>(1.5 * kPi), 1);
    EXPECT_EQ(cubics(cw), 1u);
    // The quarter turned the other way ends at (0, -10).
    EXPECT_NEAR(cw.pathValue().points.back().vertex.x, 0.0, 1e-4);
    EXPECT_NEAR(cw.pathValue().points.back().vertex.y, -10.0, 1e-4);
}

TEST(PLPathBuilders, RoundedCornerAndItsDegenerateCases) {
    PLPath corner;
    corner.moveTo({0, 0});
    // At a right angle the arc touches each line one radius from the corner: it starts at (8, 0)
    // and ends at (10, 2).
    corner.arcToWithRadius(10, 0, 10, 10, 2);
    EXPECT_GE(cubics(corner), 1u);
    // The arc ends 2 below the corner on the second line.
    EXPECT_NEAR(corner.pathValue().points.back().vertex.x, 10.0, 1e-4);
    EXPECT_NEAR(corner.pathValue().points.back().vertex.y, 2.0, 1e-4);
    for (float radius : {2.0f, 0.0f}) {
        PLPath straight;
        straight.moveTo({0, 0});
        // In line, or without radius: only the line to the corner.
        if (radius > 0) {
            straight.arcToWithRadius(10, 0, 20, 0, radius);
        } else {
            straight.arcToWithRadius(10, 0, 10, 10, radius);
        }
        EXPECT_EQ(cubics(straight), 0u);
        EXPECT_EQ(straight.pathValue().points.back().vertex.x, 10.0);
    }
    // The result is the squared distance. (5, 3) projects inside the segment, giving 3 * 3 = 9;
    // (13, 4) lies past its end, so it is measured to (10, 0): 9 + 16 = 25.
    EXPECT_FLOAT_EQ(PLPath::DeDistPtSegS(5, 3, 0, 0, 10, 0), 9.0f);
    EXPECT_FLOAT_EQ(PLPath::DeDistPtSegS(13, 4, 0, 0, 10, 0), 25.0f);
}

TEST(PLPathBuilders, SmoothLineStripFits) {
    EXPECT_EQ(PLPath::smoothLineStrip({}, false, 0.5f), nullptr);
    // Points in line need no split, so one cubic spans all three.
    auto line = PLPath::smoothLineStrip({{0, 0}, {5, 0}, {10, 0}}, false, 0.5f);
    EXPECT_EQ(cubics(*line), 1u);
    EXPECT_FALSE(line->isClosed());
    // Identical points: an empty path.
    auto single = PLPath::smoothLineStrip({{3, 3}, {3, 3}}, false, 0.5f);
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(single->pathValue().points.empty());
    // A closed strip repeating its first point: closed, through the distinct points.
    std::vector<Vec2T<double>> ring;
    // Thirteen points in steps of 30 degrees; the last repeats the first only up to rounding, not
    // bit for bit.
    for (int i = 0; i <= 12; ++i)
        ring.emplace_back(10 * std::cos(i * kPi / 6), 10 * std::sin(i * kPi / 6));
    auto closed = PLPath::smoothLineStrip(ring, true, 0.5f);
    EXPECT_TRUE(closed->isClosed());
    EXPECT_GE(cubics(*closed), 1u);
}
