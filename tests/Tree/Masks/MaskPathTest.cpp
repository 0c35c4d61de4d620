/*
 * Checks how outlines are flattened into polylines and how keyframed shape and mask values are
 * evaluated. Streams are filled first; prepareForTime then evaluates them at a time and a scale,
 * and the bounding box, the cached points and the mask's expansion are read after that. Keyframe
 * times are in milliseconds while the clock helper counts frames at 30 per second, so frame 15 is
 * 500 ms, half way between keys at 0 and 1000.
 */
#include <gtest/gtest.h>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Shape/PLPath.h"
#include "Render/Tree/Masks/MaskPath.h"

using namespace Tolvane::Core;

namespace {

TimeUnit at(int64_t frame) { return TimeUnit(frame, 30.0); }

// The corners run (0, 0), (side, 0), (side, side), (0, side). The order matters: the reversal test
// below tells the direction by which corner comes first.
PLPathData squareData(double side) {
    PLPathData d;
    d.moveTo({0, 0});
    d.lineTo({side, 0});
    d.lineTo({side, side});
    d.lineTo({0, side});
    d.closePath();
    return d;
}

}  // namespace

TEST(PLPath, ReflattensOnlyWhenTheScaleMovesFarEnough) {
    auto path = PLPath::rect(RectT<double>(0, 0, 10, 10));
    path->prepareForTime(at(0), 1.0f);
    // The counter is compared with this reading, because a step of one is what shows that a call
    // flattened again.
    const int32_t g0 = path->flattenGeneration();
    EXPECT_DOUBLE_EQ(path->flattener()->tolerance(), 0.5);
    path->prepareForTime(at(0), 1.2f);
    EXPECT_EQ(path->flattenGeneration(), g0);
    path->prepareForTime(at(0), 1.3f);
    EXPECT_EQ(path->flattenGeneration(), g0 + 1);
    path->prepareForTime(at(0), 0.7f);  // 1.3 / 0.7 < 2
    EXPECT_EQ(path->flattenGeneration(), g0 + 1);
    // The comparison is with 1.3, the scale last flattened at, since the call with 0.7 kept the
    // old points: 1.3 / 0.4 = 3.25 is past the factor of 2, while 0.7 / 0.4 = 1.75 would not be.
    path->prepareForTime(at(0), 0.4f);
    EXPECT_EQ(path->flattenGeneration(), g0 + 2);
    // The tolerance is 0.5 divided by the scale, here 0.5 / 0.4 = 1.25, so the error stays at half
    // a unit after scaling.
    EXPECT_NEAR(path->flattener()->tolerance(), 1.25, 1e-6);
    ASSERT_EQ(path->pathCaches().size(), 1u);
    // The closed square: four points, the repeated start dropped.
    EXPECT_EQ(path->pathCaches()[0]->points.size(), 4u);
    EXPECT_TRUE(path->pathCaches()[0]->closed);
}

TEST(PLPath, KeyframedShapeEvaluatesPerFrame) {
    PLPath path;
    path.pathStream()->addKeyframe(0, PropertyValue(squareData(10)), 1);
    path.pathStream()->addKeyframe(1000, PropertyValue(squareData(30)), 1);
    path.prepareForTime(at(0), 1.0f);
    EXPECT_NEAR(path.boundingBox().width, 10, 1e-9);
    path.prepareForTime(at(15), 1.0f);  // half way
    // 10 + (30 - 10) * 0.5 = 20.
    EXPECT_NEAR(path.boundingBox().width, 20, 1e-6);
    EXPECT_TRUE(path.isClosed());

    // Direction 2 reverses the polyline.
    PLPath reversed;
    reversed.pathStream()->setDefaultValue(PropertyValue(squareData(10)));
    reversed.setDirection(kPLPathDirectionReversed);
    reversed.prepareForTime(at(0), 1.0f);
    const auto& pts = reversed.pathCaches()[0]->points;
    ASSERT_EQ(pts.size(), 4u);
    // The reversed walk starts at the last corner, (0, 10), instead of the first, (0, 0).
    EXPECT_EQ(pts[0].x, 0);
    EXPECT_EQ(pts[0].y, 10);

    // Malformed: more commands than segments; the surplus is ignored.
    PLPath malformed;
    PLPathData bad = squareData(10);
    // The command list grows to 20 entries while the coordinates stay those of a square, so the
    // walk has to be bounded by the segments and not by the commands.
    bad.commands.resize(20, 1);
    malformed.pathStream()->setDefaultValue(PropertyValue(bad));
    malformed.prepareForTime(at(0), 1.0f);
    EXPECT_LE(malformed.pathCaches()[0]->points.size(), 4u);
}

TEST(MaskPath, DefaultsStreamsAndCopies) {
    MaskPath mask;
    EXPECT_EQ(mask.mode(), kMaskModeAdd);
    EXPECT_FALSE(mask.inverted());
    EXPECT_EQ(mask.opacity(), 100.0f);
    EXPECT_EQ(mask.expansion(), 0.0f);
    EXPECT_EQ(mask.streamGroup()->matchName(), "ADBE Mask Atom");
    EXPECT_NE(mask.streamGroup()->getKeyframeStreamByMatchName("ADBE Mask Shape"), nullptr);
    EXPECT_EQ(mask.streamGroup()->getKeyframeStreamByMatchName("ADBE Vector Shape"), nullptr);

    mask.handleChanged();
    mask.setContentSize(100, 50);
    EXPECT_FALSE(mask.stateChanged(ChangeMarker::kChangedBit));
    mask.setInverse(true);
    // Settles the marks again, so that the one checked below comes from the new size and not from
    // setInverse. A resize counts for an inverted mask, whereas the same call above left the plain
    // mask unmarked.
    mask.handleChanged();
    mask.setContentSize(200, 50);
    EXPECT_TRUE(mask.stateChanged(ChangeMarker::kChangedBit));

    mask.pathStream()->setDefaultValue(PropertyValue(squareData(10)));
    mask.expansionStream()->addKeyframe(0, PropertyValue(0.0, PropertyValue::kNumber), 1);
    mask.expansionStream()->addKeyframe(1000, PropertyValue(10.0, PropertyValue::kNumber), 1);
    mask.setMaskMode(kMaskModeSubtract);
    mask.prepareForTime(at(15), 1.0f);
    EXPECT_NEAR(mask.expansion(), 5.0f, 1e-4f);

    MaskPath copy(mask);
    EXPECT_EQ(copy.mode(), kMaskModeSubtract);
    EXPECT_TRUE(copy.inverted());
    // The copy takes the mode, the inversion and the keyframes, but not the 5 already evaluated.
    // Its expansion stays at 0 until it prepares a time itself.
    EXPECT_EQ(copy.expansion(), 0.0f);
    EXPECT_NE(copy.id(), mask.id());
    copy.prepareForTime(at(15), 1.0f);
    EXPECT_NEAR(copy.expansion(), 5.0f, 1e-4f);
    EXPECT_NEAR(copy.boundingBox().width, 10, 1e-9);

    mask.setOpacity(100.0f);  // same value: keyframes still cleared
    EXPECT_EQ(mask.opacityStream()->keyframeSize(), 0);
}
