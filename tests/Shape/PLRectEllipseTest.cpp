/*
 * These tests check the outlines that rectangles and ellipses generate from their property
 * streams, and when those outlines count as changed. A shape is given stream defaults or
 * keyframes, then prepareForTime samples them at a time, and the results are read back through
 * pathValue and the getters. Where a test looks for a later change, handleChanged runs first, so
 * what follows is judged against a settled state. Expected points use a y axis that grows
 * downwards, with the position at the centre of the shape.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Shape/PLEllipse.h"
#include "Render/Shape/PLRect.h"

using namespace Tolvane::Core;

namespace {

const TimeUnit kStart(0.0, 30.0);
const TimeUnit kOneSecond(1.0, 30.0);

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// ASSERT_LT leaves only this helper when the index is out of range, which keeps the reads below
// within the vector while the calling test goes on.
void expectVertex(const PLPathData& data, size_t i, double x, double y) {
    ASSERT_LT(i, data.points.size());
    EXPECT_NEAR(data.points[i].vertex.x, x, 1e-9) << "vertex " << i;
    EXPECT_NEAR(data.points[i].vertex.y, y, 1e-9) << "vertex " << i;
}

}  // namespace

// The constructor arguments differ from the expected values on purpose: after prepareForTime the
// streams decide, and unset ones give a 100 x 100 size, a centred position and a roundness of 1.
// The outline starts on the right side just below the top corner, at (100 / 2, -100 / 2 + 1) =
// (50, -49). Four sides and four arcs take nine points, the last repeating the first.
TEST(PLRect, FreshRectangleShowsTheStreamDefaults) {
    PLRect rect({10.0f, 10.0f}, {3.0f, 4.0f}, 0.0f);
    EXPECT_EQ(rect.streamGroup()->matchName(), "ADBE Vector Shape - Rect");
    rect.prepareForTime(kStart, 1.0f);
    EXPECT_EQ(rect.size(), Vec2T<float>(100.0f, 100.0f));
    EXPECT_EQ(rect.position(), Vec2T<float>(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(rect.roundness(), 1.0f);
    const PLPathData& data = rect.pathValue();
    ASSERT_EQ(data.points.size(), 9u);
    EXPECT_TRUE(data.closed);
    expectVertex(data, 0, 50.0, -49.0);
    expectVertex(data, 8, 50.0, -49.0);
}

// Half the smaller side is 40 / 2 = 20, so the requested 50 is cut to 20.
TEST(PLRect, RoundnessIsClampedToHalfTheSmallerSide) {
    PLRect rect({0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f);
    rect.sizeStream()->setDefaultValue(PropertyValue(Vec2T<float>(100.0f, 40.0f), false));
    rect.roundnessStream()->setDefaultValue(number(50.0));
    rect.prepareForTime(kStart, 1.0f);
    EXPECT_FLOAT_EQ(rect.roundness(), 20.0f);
    const PLPathData& data = rect.pathValue();
    ASSERT_EQ(data.points.size(), 9u);
    // Right edge collapses to a point at mid-height; the first corner arc ends on the bottom.
    expectVertex(data, 0, 50.0, 0.0);
    expectVertex(data, 1, 50.0, 0.0);
    // The first arc ends one radius in from the right edge: x = 50 - 20 = 30, on the bottom at y =
    // 40 / 2 = 20.
    expectVertex(data, 2, 30.0, 20.0);
    expectVertex(data, 4, -50.0, 0.0);
    expectVertex(data, 6, -30.0, -20.0);
    expectVertex(data, 7, 30.0, -20.0);
    // The arc's first handle sits r * 0.4477 above the bottom-right corner.
    EXPECT_NEAR(data.points[1].outTangent.y, 20.0 - 20.0 * 0.44771522283554077, 1e-9);
    // Command i leads from point i to point i + 1, so index 0 is the right side and index 1 the
    // first corner arc.
    EXPECT_EQ(data.commands[1], PLPathData::kCommandCubic);
}

// Around the centre (5, 5), half sizes of 10 and 5 give x from -5 to 15 and y from 0 to 10.
// Without arcs the start point is not repeated, so closed alone tells that the last corner joins
// the first.
TEST(PLRect, ZeroRoundnessGivesFourCornersAndStraightSides) {
    PLRect rect({0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f);
    rect.sizeStream()->setDefaultValue(PropertyValue(Vec2T<float>(20.0f, 10.0f), false));
    rect.positionStream()->setDefaultValue(PropertyValue(Vec2T<float>(5.0f, 5.0f), true));
    rect.roundnessStream()->setDefaultValue(number(0.0));
    rect.prepareForTime(kStart, 1.0f);
    const PLPathData& data = rect.pathValue();
    ASSERT_EQ(data.points.size(), 4u);
    EXPECT_TRUE(data.closed);
    expectVertex(data, 0, 15.0, 0.0);
    expectVertex(data, 1, 15.0, 10.0);
    expectVertex(data, 2, -5.0, 10.0);
    expectVertex(data, 3, -5.0, 0.0);
    for (uint8_t command : data.commands) EXPECT_EQ(command, PLPathData::kCommandLine);
}

TEST(PLRect, RebuildsOnlyWhenTheRadiusMovesPastTheTolerance) {
    struct Case {
        double from, to;
        bool rebuilds;
    };
    // A step of 5e-7 stays within the tolerance and 0.01 passes it.
    const Case cases[] = {{10.0, 10.0000005, false}, {10.0, 10.01, true}};
    for (const Case& c : cases) {
        PLRect rect({0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f);
        rect.roundnessStream()->addKeyframe(0, number(c.from), kInterpolatorLinear);
        rect.roundnessStream()->addKeyframe(1000, number(c.to), kInterpolatorLinear);
        rect.prepareForTime(kStart, 1.0f);
        rect.handleChanged();
        // Taken after the first build is settled, so a different number later can come only from
        // the second prepareForTime.
        const int32_t generation = rect.flattenGeneration();
        rect.prepareForTime(kOneSecond, 1.0f);
        EXPECT_EQ(rect.flattenGeneration() != generation, c.rebuilds) << c.to;
        EXPECT_NEAR(rect.roundness(), c.rebuilds ? c.to : c.from, 1e-5);
    }
}

// The first build uses the default 100 x 100 size. The second must replace those points rather
// than add to them, hence four again, now at half sizes 2 and 1. The copy carries the stream
// values but is prepared itself before its path is read.
TEST(PLRect, ContourFollowsTheRectangleAfterARebuild) {
    PLRect rect({0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f);
    rect.roundnessStream()->setDefaultValue(number(0.0));
    rect.prepareForTime(kStart, 1.0f);
    rect.handleChanged();
    rect.sizeStream()->setDefaultValue(PropertyValue(Vec2T<float>(4.0f, 2.0f), false));
    rect.prepareForTime(kStart, 1.0f);
    const PLPathData& data = rect.pathValue();
    ASSERT_EQ(data.points.size(), 4u);
    EXPECT_TRUE(data.closed);
    expectVertex(data, 0, 2.0, -1.0);
    auto copy = rect.copy();
    ASSERT_NE(dynamic_cast<PLRect*>(copy.get()), nullptr);
    copy->prepareForTime(kStart, 1.0f);
    expectVertex(copy->pathValue(), 2, -2.0, 1.0);
}

TEST(PLEllipse, FourQuarterArcsClockwiseFromTheTop) {
    PLEllipse ellipse({40.0f, 20.0f}, {10.0f, 10.0f});
    EXPECT_EQ(ellipse.streamGroup()->matchName(), "ADBE Vector Shape - Ellipse");
    ellipse.prepareForTime(kStart, 1.0f);
    const PLPathData& data = ellipse.pathValue();
    ASSERT_EQ(data.points.size(), 5u);
    EXPECT_TRUE(data.closed);
    expectVertex(data, 0, 10.0, 0.0);
    expectVertex(data, 1, 30.0, 10.0);
    expectVertex(data, 2, 10.0, 20.0);
    expectVertex(data, 3, -10.0, 10.0);
    expectVertex(data, 4, 10.0, 0.0);
    // Tangents are offsets from their vertex: 20 * 0.5523 is about 11.05, while the absolute
    // handle would be at x = 21.05.
    EXPECT_NEAR(data.points[0].outTangent.x, 20.0 * 0.5522847771644592, 1e-9);
    EXPECT_NEAR(data.points[0].outTangent.y, 0.0, 1e-9);
}

TEST(PLEllipse, ZeroSizeGivesFiveCoincidentVertices) {
    PLEllipse ellipse({0.0f, 0.0f}, {3.0f, 4.0f});
    ellipse.prepareForTime(kStart, 1.0f);
    const PLPathData& data = ellipse.pathValue();
    ASSERT_EQ(data.points.size(), 5u);
    for (size_t i = 0; i < data.points.size(); ++i) expectVertex(data, i, 3.0, 4.0);
}

// 5e-7 spans several float steps at 1.0, so the stored value really differs from the old one and
// the equality check can tell that the stream took it, even though no change was marked.
TEST(PLEllipse, TinyMoveReplacesTheDefaultWithoutMarkingChanged) {
    PLEllipse ellipse({10.0f, 10.0f}, {1.0f, 1.0f});
    ellipse.prepareForTime(kStart, 1.0f);
    ellipse.handleChanged();
    ellipse.setPosition({1.0f + 5e-7f, 1.0f});
    // The qualified call skips virtual dispatch and reads the marker's own state.
    EXPECT_FALSE(ellipse.ChangeMarker::stateChanged(ChangeMarker::kChangedBit));
    Vec2T<float> stored;
    KeyframeStream::LoadValueForTime(ellipse.positionStream(), 0, stored);
    EXPECT_EQ(stored, Vec2T<float>(1.0f + 5e-7f, 1.0f));
    ellipse.setPosition({2.0f, 1.0f});
    EXPECT_TRUE(ellipse.ChangeMarker::stateChanged(ChangeMarker::kChangedBit));
}
