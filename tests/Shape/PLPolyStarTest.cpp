#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Shape/PLPolyStar.h"

using namespace Tolvane::Core;

namespace {

const TimeUnit kStart(0.0, 30.0);
constexpr double kPi = 3.14159265358979;

double distance(const Vec2T<double>& a, const Vec2T<double>& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

TEST(PLPolyStar, FivePointStarAlternatesOuterAndInnerVertices) {
    PLPolyStar star(kPLPolyStarStar, 5.0f, {10.0f, 20.0f}, 40.0f, 100.0f);
    EXPECT_EQ(star.streamGroup()->matchName(), "ADBE Vector Shape - Star");
    star.prepareForTime(kStart, 1.0f);
    const PLPathData& data = star.pathValue();
    ASSERT_EQ(data.points.size(), 11u);
    EXPECT_TRUE(data.closed);
    const Vec2T<double> centre(10, 20);
    EXPECT_NEAR(data.points[0].vertex.x, 10.0, 1e-4);
    EXPECT_NEAR(data.points[0].vertex.y, -80.0, 1e-4);
    // The second vertex: inner radius, 36 degrees round towards larger x.
    EXPECT_NEAR(data.points[1].vertex.x, 10.0 + 40.0 * std::sin(36.0 * kPi / 180.0), 1e-3);
    EXPECT_NEAR(data.points[1].vertex.y, 20.0 - 40.0 * std::cos(36.0 * kPi / 180.0), 1e-3);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(distance(data.points[i].vertex, centre), i % 2 == 0 ? 100.0 : 40.0, 1e-3) << i;
        // No roundness: every handle has length 0.
        EXPECT_NEAR(std::hypot(data.points[i].outTangent.x, data.points[i].outTangent.y), 0.0,
                    1e-9);
    }
    EXPECT_NEAR(distance(data.points[10].vertex, data.points[0].vertex), 0.0, 1e-9);
}

TEST(PLPolyStar, FractionalStarGrowsAPartialVertex) {
    PLPolyStar star(kPLPolyStarStar, 5.5f, {0.0f, 0.0f}, 40.0f, 100.0f);
    star.prepareForTime(kStart, 1.0f);
    const PLPathData& data = star.pathValue();
    ASSERT_EQ(data.points.size(), 13u);
    // After the reversal: first whole vertex, last inner vertex, the partial outer vertex.
    EXPECT_NEAR(distance(data.points[2].vertex, {0, 0}), 40.0 + 0.5 * 60.0, 1e-3);
    // The whole vertices are turned by half a step (360 / 5.5 / 2 degrees) towards smaller x.
    const double angle = 0.5 * 360.0 / 5.5 * kPi / 180.0;
    EXPECT_NEAR(data.points[0].vertex.x, -100.0 * std::sin(angle), 1e-3);
    EXPECT_NEAR(data.points[0].vertex.y, -100.0 * std::cos(angle), 1e-3);
}

TEST(PLPolyStar, SquareVerticesAreNudgedFiveGonsAreNot) {
    PLPolyStar square(kPLPolyStarPolygon, 4.0f, {0.0f, 0.0f}, 0.0f, 10.0f);
    square.prepareForTime(kStart, 1.0f);
    const PLPathData& s = square.pathValue();
    ASSERT_EQ(s.points.size(), 5u);
    // Before the reversal the vertices run top, left, bottom, right; the left and bottom ones
    // carry the nudge. After it: top, right, bottom, left.
    EXPECT_NEAR(s.points[0].vertex.x, 0.0, 1e-4);
    EXPECT_NEAR(s.points[1].vertex.x, 10.0, 1e-4);
    EXPECT_NEAR(s.points[2].vertex.x, 0.01, 1e-4);
    EXPECT_NEAR(s.points[3].vertex.x, -10.0 + 0.01, 1e-4);

    PLPolyStar pentagon(kPLPolyStarPolygon, 5.0f, {0.0f, 0.0f}, 0.0f, 10.0f);
    pentagon.prepareForTime(kStart, 1.0f);
    const PLPathData& p = pentagon.pathValue();
    ASSERT_EQ(p.points.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(std::hypot(p.points[i].vertex.x, p.points[i].vertex.y), 10.0, 1e-4) << i;
    }
}

TEST(PLPolyStar, FullOuterRoundnessGivesTheCircleHandleLength) {
    PLPolyStar polygon(kPLPolyStarPolygon, 6.0f, {0.0f, 0.0f}, 0.0f, 100.0f);
    polygon.setOuterRoundness(100.0f);
    polygon.prepareForTime(kStart, 1.0f);
    const PLPathData& data = polygon.pathValue();
    ASSERT_EQ(data.points.size(), 7u);
    const double expected = 100.0 * 0.25 * 2.0 * kPi / 6.0;
    for (size_t i = 0; i < 6; ++i) {
        const auto& point = data.points[i];
        EXPECT_NEAR(std::hypot(point.outTangent.x, point.outTangent.y), expected, 1e-2) << i;
        // The first point starts the contour: its in handle sits on the repeated last point.
        const auto& in = i == 0 ? data.points[6].inTangent : point.inTangent;
        EXPECT_NEAR(std::hypot(in.x, in.y), expected, 1e-2) << i;
    }
}

TEST(PLPolyStar, NearlyWholePolygonMorphsTowardsTheRegularOne) {
    struct Case {
        float points;
        size_t vertices;
        double radiusOfLastWhole;
    };
    const Case cases[] = {{4.0001f, 6u, 10.0}, {4.9999f, 6u, 10.0}};
    for (const Case& c : cases) {
        PLPolyStar polygon(kPLPolyStarPolygon, c.points, {0.0f, 0.0f}, 0.0f, 10.0f);
        polygon.prepareForTime(kStart, 1.0f);
        const PLPathData& data = polygon.pathValue();
        ASSERT_EQ(data.points.size(), c.vertices) << c.points;
        for (const auto& point : data.points) {
            EXPECT_TRUE(std::isfinite(point.vertex.x) && std::isfinite(point.vertex.y));
            EXPECT_LE(std::hypot(point.vertex.x, point.vertex.y), 10.0 + 0.02) << c.points;
        }
    }
}

TEST(PLPolyStar, TooFewPointsGiveAnEmptyContour) {
    struct Case {
        PLPolyStarType type;
        float points;
    };
    const Case cases[] = {{kPLPolyStarStar, 0.0f},
                          {kPLPolyStarStar, 0.5f},
                          {kPLPolyStarPolygon, 0.0f},
                          {kPLPolyStarPolygon, 1.5f},
                          {kPLPolyStarStar, NAN}};
    for (const Case& c : cases) {
        PLPolyStar shape(c.type, c.points, {0.0f, 0.0f}, 5.0f, 10.0f);
        shape.prepareForTime(kStart, 1.0f);
        EXPECT_TRUE(shape.pathValue().points.size() <= 1u) << c.points;
    }
}

TEST(PLPolyStar, OnlyAChangedParameterRegenerates) {
    PLPolyStar star(kPLPolyStarStar, 5.0f, {0.0f, 0.0f}, 40.0f, 100.0f);
    star.prepareForTime(kStart, 1.0f);
    star.handleChanged();
    const int32_t generation = star.flattenGeneration();
    star.prepareForTime(kStart, 1.0f);
    EXPECT_EQ(star.flattenGeneration(), generation);
    star.setRotation(10.0f);
    star.prepareForTime(kStart, 1.0f);
    EXPECT_NE(star.flattenGeneration(), generation);
    auto copy = star.copy();
    copy->prepareForTime(kStart, 1.0f);
    EXPECT_EQ(copy->pathValue().points.size(), 11u);
}

// The count sizes the outline: past 100 points it is held there, at a key (as readers hold
// them) and wherever an ease carries it between keys.
TEST(PLPolyStar, PointCountsAreHeldAtOneHundred) {
    for (float points : {3e9f, 1e6f, 100.5f}) {
        SCOPED_TRACE(points);
        PLPolyStar star(kPLPolyStarStar, points, {0.0f, 0.0f}, 40.0f, 100.0f);
        star.prepareForTime(kStart, 1.0f);
        // 100 outer and 100 inner vertices and the repeated first.
        EXPECT_EQ(star.pathValue().points.size(), 201u);
    }
    // Keyed 3 to 5 with an ease whose out handle goes to 5e9: far past 100 between the keys.
    PLPolyStar star(kPLPolyStarStar, 3.0f, {0.0f, 0.0f}, 40.0f, 100.0f);
    KeyframeStream& keys = *star.pointsStream();
    keys.addKeyframe(0, PropertyValue(3.0, PropertyValue::kNumber), Vec2T<float>(0.5f, 0.5f),
                     Vec2T<float>(0.2f, 5e9f));
    keys.addKeyframe(1000, PropertyValue(5.0, PropertyValue::kNumber), Vec2T<float>(0.8f, 1.0f),
                     Vec2T<float>(0.5f, 0.5f));
    star.prepareForTime(TimeUnit(0.5, 30.0), 1.0f);
    EXPECT_EQ(star.pathValue().points.size(), 201u);
    star.prepareForTime(TimeUnit(1.0, 30.0), 1.0f);
    EXPECT_EQ(star.pathValue().points.size(), 11u);
    // Readers hold the counts of the keys and the default.
    keys.addKeyframe(2000, PropertyValue(150.0, PropertyValue::kNumber), kInterpolatorLinear);
    keys.setDefaultValue(PropertyValue(7e9, PropertyValue::kNumber));
    EXPECT_TRUE(PLPolyStar::HoldPointKeys(keys));
    EXPECT_EQ(keys.defaultValue()->number(), 100.0);
    EXPECT_EQ(keys.keyframes().at(2000)->value()->number(), 100.0);
    EXPECT_EQ(keys.keyframes().at(1000)->value()->number(), 5.0);
    EXPECT_FALSE(PLPolyStar::HoldPointKeys(keys));
}
