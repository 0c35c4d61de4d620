/*
 * Checks the solid, gradient and image brushes through their common base and through the property
 * streams each one holds. A newly constructed brush can be read at once, while a copy or a
 * keyframed value shows its real state only after prepareForTime. That call evaluates the streams
 * at a time and marks the brush changed when a result differs; handleChanged clears the mark. The
 * change tests therefore run prepare, handle, prepare, so that first-evaluation differences do not
 * count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Shape/PLGradientFillBrush.h"
#include "Render/Shape/PLGradientStrokeBrush.h"
#include "Render/Shape/PLImageFillBrush.h"
#include "Render/Shape/PLImageStrokeBrush.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"

using namespace Tolvane::Core;

namespace {

const TimeUnit kStart(0.0, 30.0);
// Falls midway between keyframes at 0 and 1000: the time here is in seconds, the keys in
// milliseconds.
const TimeUnit kHalf(0.5, 30.0);

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// Looks up the name a stream is filed under in the group, which can differ from the stream's own
// matchName().
bool hasStream(const PLBrush& brush, const char* matchName) {
    return brush.streamGroup()->stream(matchName) != nullptr;
}

}  // namespace

TEST(PLBrush, TypesMatchNamesAndDefaults) {
    struct Case {
        std::shared_ptr<PLBrush> brush;
        const char* matchName;
        PLBrushType brushType;
        PLPatternType patternType;
    };
    const Case cases[] = {
        {std::make_shared<PLSolidStrokeBrush>(1, 1, 1), "ADBE Vector Graphic - Stroke",
         kPLBrushStroke, kPLPatternSolid},
        {std::make_shared<PLSolidFillBrush>(0, 0, 0), "ADBE Vector Graphic - Fill", kPLBrushFill,
         kPLPatternSolid},
        {std::make_shared<PLGradientStrokeBrush>(), "ADBE Vector Graphic - G-Stroke",
         kPLBrushStroke, kPLPatternGradient},
        {std::make_shared<PLGradientFillBrush>(), "ADBE Vector Graphic - G-Fill", kPLBrushFill,
         kPLPatternGradient},
        {std::make_shared<PLImageStrokeBrush>(nullptr), "ZE_Image_Strike_Brush", kPLBrushStroke,
         kPLPatternImage},
        {std::make_shared<PLImageFillBrush>(nullptr), "ZE_Image_Fill_Brush", kPLBrushFill,
         kPLPatternImage},
    };
    // No brush is evaluated here, so these are the values the constructors leave behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matchName);
        EXPECT_EQ(c.brush->streamGroup()->matchName(), c.matchName);
        EXPECT_EQ(c.brush->brushType(), c.brushType);
        EXPECT_EQ(c.brush->patternType(), c.patternType);
        EXPECT_EQ(c.brush->opacity(), 100.0f);
        EXPECT_EQ(c.brush->compositeOrder(), 2);
        EXPECT_EQ(c.brush->blendMode(), kBlendNormal);
        // rfind with position 0 can match only at the very start, so this is a prefix test; the
        // rest of the id differs between brushes.
        EXPECT_EQ(c.brush->id().rfind("brush_", 0), 0u);
        // The opacity is filed under the common name, the stream renamed for its kind.
        EXPECT_TRUE(hasStream(*c.brush, "ADBE Vector Opacity"));
        EXPECT_EQ(c.brush->opacityStream()->matchName(), c.brushType == kPLBrushStroke
                                                             ? "ADBE Vector Stroke Opacity"
                                                             : "ADBE Vector Fill Opacity");
    }
}

TEST(PLBrush, StrokeDefaultsAndGradientParameters) {
    PLSolidStrokeBrush stroke(1, 0, 0);
    EXPECT_EQ(stroke.strokeWidth(), 2.0f);
    EXPECT_EQ(stroke.capStyle(), kPLLineCapButt);
    EXPECT_EQ(stroke.joinStyle(), kPLLineJoinMiter);
    EXPECT_EQ(stroke.miterLimit(), 4.0f);
    EXPECT_EQ(stroke.color().r, 1.0f);
    EXPECT_EQ(stroke.color().a, 1.0f);

    PLGradientStrokeBrush gradientStroke;
    PLGradientFillBrush gradientFill;
    for (const char* name :
         {"ADBE Vector Grad Colors", "ADBE Vector Grad Start Pt", "ADBE Vector Grad End Pt",
          "ADBE Vector Grad HiLite Angle", "ADBE Vector Grad HiLite Length"}) {
        EXPECT_TRUE(hasStream(gradientStroke, name)) << name;
        EXPECT_TRUE(hasStream(gradientFill, name)) << name;
    }
    // Only the fill files its gradient type as a stream, so code handling both kinds must expect a
    // null stream for the stroke.
    EXPECT_FALSE(hasStream(gradientStroke, "ADBE Vector Grad Type"));
    EXPECT_TRUE(hasStream(gradientFill, "ADBE Vector Grad Type"));
}

TEST(PLBrush, Validity) {
    PLSolidStrokeBrush stroke(1, 1, 1);
    EXPECT_TRUE(stroke.valid());
    // The setter takes effect without prepareForTime: valid() turns false at once for a stroke of
    // no width.
    stroke.setWidth(0.0f);
    EXPECT_FALSE(stroke.valid());
    PLSolidFillBrush fill(0, 0, 0);
    EXPECT_TRUE(fill.valid());
    // Zero opacity alone makes a brush invalid, even though its colour is still set.
    fill.setOpacity(0.0f);
    EXPECT_FALSE(fill.valid());
    PLGradientFillBrush gradient;
    EXPECT_TRUE(gradient.valid());
    // An image brush can be built without a texture, but it stays invalid.
    PLImageFillBrush noTexture(nullptr);
    EXPECT_FALSE(noTexture.valid());
    PLImageStrokeBrush noTextureStroke(nullptr);
    EXPECT_FALSE(noTextureStroke.valid());
}

TEST(PLBrush, FillRuleNeverSetMeansEvenOdd) {
    PLSolidFillBrush fill(0, 0, 0);
    // Evaluating with the rule untouched must give even-odd; non-zero has to be asked for
    // explicitly.
    fill.prepareForTime(kStart);
    EXPECT_FALSE(fill.nonZero());
    fill.setFillRule(kPLFillRuleNonZero);
    fill.prepareForTime(kStart);
    EXPECT_TRUE(fill.nonZero());
}

TEST(PLBrush, OpacityStaysInPercentAndChangesMark) {
    PLSolidFillBrush fill(0, 0, 0);
    // Linear from 0 at key 0 to 100 at key 1000, so half a second gives 50, not 0.5.
    fill.opacityStream()->addKeyframe(0, number(0.0), kInterpolatorLinear);
    fill.opacityStream()->addKeyframe(1000, number(100.0), kInterpolatorLinear);
    fill.prepareForTime(kStart);
    // The first evaluation moved opacity from the default 100 to the keyframed 0. Clearing that
    // mark lets the next prepare at the same time show that an equal value sets none.
    fill.handleChanged();
    fill.prepareForTime(kStart);
    EXPECT_FALSE(fill.stateChanged());
    fill.prepareForTime(kHalf);
    EXPECT_NEAR(fill.opacity(), 50.0f, 1e-4);
    EXPECT_TRUE(fill.stateChanged());
}

TEST(PLBrush, CopyHasANewIdAndEvaluatesTheSame) {
    PLSolidStrokeBrush stroke(0.5f, 0.25f, 0.0f);
    stroke.setWidth(7.0f);
    stroke.setLineCapStyle(kPLLineCapRound);
    stroke.setOpacity(40.0f);
    // copy() returns the base type; the cast proves that the concrete brush class survived.
    auto copy = std::dynamic_pointer_cast<PLSolidStrokeBrush>(stroke.copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id(), stroke.id());
    // Before its first evaluation the copy shows the reset values.
    EXPECT_EQ(copy->strokeWidth(), 0.0f);
    copy->prepareForTime(kStart);
    // 7 is the width set on the original; the constructor's default of 2 would show that the copy
    // had lost its stream value.
    EXPECT_EQ(copy->strokeWidth(), 7.0f);
    EXPECT_EQ(copy->capStyle(), kPLLineCapRound);
    EXPECT_EQ(copy->opacity(), 40.0f);
    EXPECT_EQ(copy->color().r, 0.5f);
    EXPECT_EQ(copy->color().g, 0.25f);
    // A copied group files the opacity under the stream's own match name.
    EXPECT_TRUE(hasStream(*copy, "ADBE Vector Stroke Opacity"));

    PLGradientFillBrush gradient;
    gradient.addColorStop(5000, 1, 0, 0);
    auto gradientCopy = std::dynamic_pointer_cast<PLGradientFillBrush>(gradient.copy());
    ASSERT_NE(gradientCopy, nullptr);
    gradientCopy->prepareForTime(kStart);
    // The two default stops plus the one added at 5000 make three.
    EXPECT_EQ(gradientCopy->colors().size(), 3u);
    EXPECT_TRUE(hasStream(*gradientCopy, "ADBE Vector Grad Type"));
}

TEST(PLBrush, GradientGeometryChangeIsAStateChange) {
    PLGradientStrokeBrush brush;
    brush.prepareForTime(kStart);
    brush.handleChanged();
    EXPECT_FALSE(brush.stateChanged());
    // Written straight to the stream, past any brush setter, so only the next evaluation can
    // notice that the end point moved from its default (100, 0).
    brush.endStream()->setDefaultValue(PropertyValue(Vec2T<float>(50.0f, 0.0f), true));
    brush.prepareForTime(kStart);
    EXPECT_TRUE(brush.stateChanged());
    // Handling the change is enough to clear the mark; no further evaluation is needed.
    brush.handleChanged();
    EXPECT_FALSE(brush.stateChanged());
}
