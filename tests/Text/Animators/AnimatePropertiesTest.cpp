/*
 * Checks how text animator properties turn their keyframe streams into changes on AnimationData
 * records. prepareForFrame samples the streams at a time, readValue returns the sampled result and
 * clears the changed flag, and TextAnimatorPass::Apply blends that result into the records,
 * weighted by one amount per record and, for lengths, by a size ratio. Tests that need one record
 * go through applied(); the colour and tracking tests also call readValue directly. Most set a
 * stream's default value instead of adding keyframes, which makes the value independent of time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Text/AnimationData.h"
#include "Render/Text/Animators/AnimateAnchor.h"
#include "Render/Text/Animators/AnimateColor.h"
#include "Render/Text/Animators/AnimateDocument.h"
#include "Render/Text/Animators/AnimateLineSpace.h"
#include "Render/Text/Animators/AnimateOpacity.h"
#include "Render/Text/Animators/AnimatePosition.h"
#include "Render/Text/Animators/AnimateScale.h"
#include "Render/Text/Animators/AnimateSkew.h"
#include "Render/Text/Animators/AnimateStrokeWidth.h"
#include "Render/Text/Animators/AnimateTracking.h"
#include "Render/Text/Animators/TextAnimatorPass.h"

using namespace Tolvane::Core;

namespace {

// Values are in the unit of the stream, not of the result: an opacity of 50 is percent and reads
// back as 0.5.
PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

const TimeUnit kZero(0.0, 1.0);

// Applies one property to a single default record with the amount and size ratio.
AnimationData applied(BaseAnimation& property, float amount, float k = 1.0f,
                      AnimationData start = AnimationData()) {
    // Without this call the property would still hold its initial value and ignore the default the
    // test has just set on its stream.
    property.prepareForFrame(kZero);
    std::vector<AnimationData> data{start};
    // The amount list has one entry because data has one record. The two 0xFF000000 values are
    // opaque black starting colours, which matter to colour properties alone.
    TextAnimatorPass::Apply(property, {amount}, k, 0xFF000000u, 0xFF000000u, data);
    return data[0];
}

void expectColor(const ColorT<float>& c, float r, float g, float b, float a) {
    EXPECT_NEAR(c.r, r, 1e-5f);
    EXPECT_NEAR(c.g, g, 1e-5f);
    EXPECT_NEAR(c.b, b, 1e-5f);
    EXPECT_NEAR(c.a, a, 1e-5f);
}

}  // namespace

TEST(AnimateProperties, StreamsInCreationOrderWithTheirDefaults) {
    AnimateTracking tracking;
    ASSERT_EQ(tracking.streams().size(), 2u);
    EXPECT_EQ(tracking.streams()[0]->matchName(), "ADBE Text Tracking Amount");
    EXPECT_EQ(tracking.streams()[1]->matchName(), "ADBE Text Track Type");
    // Type 1 is the one that splits the amount evenly over both sides, as the TrackTypes test
    // shows.
    EXPECT_EQ(tracking.streams()[1]->defaultValue()->number(), 1.0);

    AnimateFillColor fill;
    ASSERT_EQ(fill.streams().size(), 5u);
    EXPECT_EQ(fill.streams()[0]->matchName(), "ADBE Text Fill Color");
    EXPECT_EQ(fill.streams()[4]->name(), "Fill Brightness");
    // Colour streams start disabled, so a new colour property leaves red, green and blue alone
    // until a stream is switched on. Setting a default value is not enough, which is why the
    // colour tests call setEnable as well.
    for (const auto& stream : fill.streams()) EXPECT_FALSE(stream->enabled());
    AnimateStrokeColor stroke;
    EXPECT_EQ(stroke.streams()[1]->matchName(), "ADBE Text Stroke Opacity");
    EXPECT_EQ(stroke.type(), BaseAnimation::kStrokeColor);

    AnimatePosition position;
    EXPECT_EQ(position.stream()->valueType(), PropertyValue::kSpatial3D);
    AnimateScale scale;
    // Scale is stored in percent, so the default of 100 stands for a factor of 1.
    EXPECT_EQ(scale.stream()->defaultValue()->vec3().x, 100.0f);
}

TEST(AnimateProperties, FreshOpacityIsOneAndChangedUntilRead) {
    AnimateOpacity opacity;
    // A new property counts as changed so that its first value is picked up. Reading clears the
    // flag, and a later prepareForFrame raises it again if the sampled value differs.
    EXPECT_TRUE(opacity.changed());
    opacity.prepareForFrame(kZero);
    EXPECT_EQ(opacity.readValue(), 1.0f);
    EXPECT_FALSE(opacity.changed());
    opacity.prepareForFrame(TimeUnit(3.0, 1.0));
    EXPECT_FALSE(opacity.changed());  // nothing moved
    EXPECT_FALSE(opacity.hasAnimation());
    // Keyframe times are in milliseconds while TimeUnit takes seconds, so the key at 1000 belongs
    // to TimeUnit(1.0, 1.0).
    opacity.stream()->addKeyframe(0, number(0.0), kInterpolatorLinear);
    opacity.stream()->addKeyframe(1000, number(100.0), kInterpolatorLinear);
    EXPECT_TRUE(opacity.hasAnimation());
    // A quarter of the way from 0 to 100 percent is 25, which reads back as 0.25.
    opacity.prepareForFrame(TimeUnit(0.25, 1.0));
    EXPECT_TRUE(opacity.changed());
    EXPECT_NEAR(opacity.readValue(), 0.25f, 1e-6f);
}

TEST(AnimateProperties, ApplicationRules) {
    // Scale: 100 % changes nothing at any amount; 50 % at amount 0.5 gives a factor of 0.75.
    for (float amount : {0.0f, 0.3f, 1.0f}) {
        AnimateScale scale;
        // Exact equality holds because the factor is 1 + (1 - 1) * amount, which is 1 for any of
        // the three amounts.
        EXPECT_EQ(applied(scale, amount).scale, Vec2T<float>(1, 1));
    }
    AnimateScale half;
    half.stream()->setDefaultValue(PropertyValue(Vec3T<float>(50, 50, 100), false));
    // 1 + (0.5 - 1) * 0.5 = 0.75. The z of 100 has no counterpart in the two-component result.
    EXPECT_NEAR(applied(half, 0.5f).scale.x, 0.75f, 1e-6f);
    EXPECT_NEAR(applied(half, 0.5f).scale.y, 0.75f, 1e-6f);

    // Two 50 % opacities: at amount 1 the second finds 0.5 already and leaves it; at 0 both keep 1.
    for (const auto& c : {std::pair<float, float>{1.0f, 0.5f}, {0.0f, 1.0f}}) {
        AnimateOpacity first;
        AnimateOpacity second;
        first.stream()->setDefaultValue(number(50.0));
        second.stream()->setDefaultValue(number(50.0));
        const AnimationData once = applied(first, c.first);
        // Opacity moves from the record's current value toward the target and is not multiplied: a
        // product of the two would be 0.25 at amount 1, but 0.5 is expected.
        EXPECT_NEAR(applied(second, c.first, 1.0f, once).opacity, c.second, 1e-6f);
    }

    // Offsets are weighted by the amount and the size ratio; the z of a 3D point is dropped.
    AnimatePosition position;
    position.stream()->setDefaultValue(PropertyValue(Vec3T<float>(10, -20, 99), true));
    // x is 10 * 0.5 * 2 = 10 and y is -20 * 0.5 * 2 = -20: half the amount and a doubled size
    // cancel out.
    EXPECT_EQ(applied(position, 0.5f, 2.0f).position, Vec2T<float>(10, -20));
    AnimateAnchor anchor;
    anchor.stream()->setDefaultValue(PropertyValue(Vec3T<float>(4, 8, 0), true));
    EXPECT_EQ(applied(anchor, 0.25f).anchor, Vec2T<float>(1, 2));
    AnimateLineSpace lines;
    lines.stream()->setDefaultValue(PropertyValue(Vec2T<float>(0, 6), false));
    // 6 * 1.0 * 0.5 = 3, so line spacing follows the size ratio like the other lengths.
    EXPECT_EQ(applied(lines, 1.0f, 0.5f).lineSpacing, Vec2T<float>(0, 3));
    AnimateStrokeWidth width;
    width.stream()->setDefaultValue(number(3.0));
    EXPECT_DOUBLE_EQ(applied(width, 0.5f, 2.0f).strokeWidth, 3.0);
    AnimateSkew skew;
    skew.streams()[0]->setDefaultValue(number(20.0));
    skew.streams()[1]->setDefaultValue(number(90.0));
    // 20 * 0.5 = 10 and 90 * 0.5 = 45. Scaling by the ratio of 7 would give 70 and 315.
    EXPECT_EQ(applied(skew, 0.5f, 7.0f).skew, Vec2T<float>(10, 45));  // angles are not scaled by k
}

TEST(AnimateProperties, TrackTypes) {
    struct Case {
        int type;
        Vec2T<float> pair;
    };
    // With an amount of 10, type 1 puts half on either side, type 2 puts all of it in the first
    // component and type 3 all of it in the second.
    const Case cases[] = {{1, {5, 5}}, {2, {10, 0}}, {3, {0, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        AnimateTracking tracking;
        tracking.streams()[0]->setDefaultValue(number(10.0));
        tracking.streams()[1]->setDefaultValue(number(c.type));
        tracking.prepareForFrame(kZero);
        EXPECT_EQ(tracking.readValue(), c.pair);
        // Any other type keeps the previous pair, even with a new amount.
        tracking.streams()[0]->setDefaultValue(number(40.0));
        tracking.streams()[1]->setDefaultValue(number(7.0));
        // The property carries its last valid pair from frame to frame. For the first case the
        // result stays (5, 5), where an amount of 40 with type 1 would give (20, 20).
        tracking.prepareForFrame(kZero);
        EXPECT_EQ(tracking.readValue(), c.pair);
    }
}

TEST(AnimateProperties, ColourChanges) {
    struct Case {
        const char* what;
        ColorT<float> base;
        // Says whether the colour stream is enabled. An empty color cannot say so, because it is
        // itself a valid value to set.
        bool colorOn;
        ColorT<float> color;
        // Offsets in degrees and in percentage points. A 0 leaves the matching stream disabled.
        double hue, saturation, brightness;
        float amount;
        ColorT<float> expected;
    };
    const ColorT<float> red(1, 0, 0, 1);
    const ColorT<float> grey(0.5f, 0.5f, 0.5f, 1);
    const Case cases[] = {
        // Hue 0 - 90 wraps to 270: sector 4 with f = 0.5 gives (127.5, 0, 255) / 255.
        {"hue -90 on red", red, false, {}, -90, 0, 0, 1.0f, {0.5f, 0, 1, 1}},
        // A grey has hue 0 and saturation 0; 50 points of saturation at brightness 50:
        // v = 127.5, p = 63.75 -> a red tint, and with 120 degrees more a green tint.
        {"saturation on grey", grey, false, {}, 0, 50, 0, 1.0f, {0.5f, 0.25f, 0.25f, 1}},
        {"saturation and hue", grey, false, {}, 120, 50, 0, 1.0f, {0.25f, 0.5f, 0.25f, 1}},
        // Brightness -50 on white: whole percent 50 -> 127.5 in every channel.
        {"brightness", {1, 1, 1, 1}, false, {}, 0, 0, -50, 1.0f, {0.5f, 0.5f, 0.5f, 1}},
        // The colour alone moves a quarter of the way; its own alpha is ignored.
        {"colour a quarter",
         {0, 0, 0, 1},
         true,
         {1, 0.5f, 0, 0},
         0,
         0,
         0,
         0.25f,
         {0.25f, 0.125f, 0, 1}},
        // With no stream enabled the colour stays; alpha still moves to the opacity, 1.
        {"nothing enabled",
         {0.2f, 0.4f, 0.6f, 0.8f},
         false,
         {},
         0,
         0,
         0,
         0.5f,
         {0.2f, 0.4f, 0.6f, 0.9f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnimateFillColor fill;
        if (c.colorOn) {
            fill.colorStream()->setEnable(true);
            fill.colorStream()->setDefaultValue(PropertyValue(c.color));
        }
        // The table stores addresses of the shared pointers, which works because the accessors
        // return references into fill and not temporaries.
        const std::pair<const std::shared_ptr<KeyframeStream>*, double> offsets[] = {
            {&fill.hueStream(), c.hue},
            {&fill.saturationStream(), c.saturation},
            {&fill.brightnessStream(), c.brightness}};
        for (const auto& o : offsets) {
            // Skipping zeros keeps the untouched streams disabled; without it the "nothing
            // enabled" case would have three enabled streams.
            if (o.second == 0.0) continue;
            (*o.first)->setEnable(true);
            (*o.first)->setDefaultValue(number(o.second));
        }
        fill.prepareForFrame(kZero);
        // The colour shift and the alpha are handled apart. In "nothing enabled" the RGB values
        // come back as they were, while alpha becomes 0.8 + (1 - 0.8) * 0.5 = 0.9.
        const ColorT<float> out = fill.readValue(c.base, c.amount);
        expectColor(out, c.expected.r, c.expected.g, c.expected.b, c.expected.a);
    }
}

TEST(AnimateProperties, AlphaMovesTowardTheOpacityUnlessEqual) {
    AnimateFillColor fill;
    fill.opacityStream()->setEnable(true);
    fill.opacityStream()->setDefaultValue(number(100.0));
    fill.prepareForFrame(kZero);
    // 0.2 + (1 - 0.2) * 0.25 = 0.4, with the opacity of 100 percent read as 1.
    EXPECT_NEAR(fill.readValue({0, 0, 0, 0.2f}, 0.25f).a, 0.4f, 1e-6f);
    // Compared exactly, because an alpha that already equals the opacity must come back without
    // any rounding. One prepareForFrame serves both reads.
    EXPECT_EQ(fill.readValue({0, 0, 0, 1}, 0.25f).a, 1.0f);
}

TEST(AnimateProperties, HueThatWrapsTo360CountsAsZero) {
    // -1e-6 degrees on red: the remainder -1e-6 plus 360 rounds to 360 in float. It must come
    // back as red (sector 0), not fall past the last sector.
    const ColorT<float> out = AnimateColor::ShiftHsb({1, 0, 0, 1}, -1e-6f, 0, 0);
    // Neighbouring floats near 360 lie about 3e-5 apart, so 360 - 1e-6 cannot be represented and
    // becomes 360. Divided by 60 that is sector 6, one past the last valid sector 5.
    expectColor(out, 1, 0, 0, 1);
}

TEST(AnimateProperties, ColourPropertiesStartFromTheBuilderColours) {
    AnimateFillColor fill;
    fill.colorStream()->setEnable(true);
    fill.colorStream()->setDefaultValue(PropertyValue(ColorT<float>(0, 0, 1, 1)));
    fill.prepareForFrame(kZero);
    std::vector<AnimationData> data(2);
    // 0xAARRGGBB: opaque red for the fill.
    TextAnimatorPass::Apply(fill, {1.0f, 0.5f}, 1.0f, 0xFFFF0000u, 0xFF00FF00u, data);
    expectColor(data[0].fillColor, 0, 0, 1, 1);
    // Amount 0.5 goes half the way from the builder's red to blue: (1, 0, 0) and (0, 0, 1) meet at
    // (0.5, 0, 0.5).
    expectColor(data[1].fillColor, 0.5f, 0, 0.5f, 1);
    // The stroke colour nobody touched stays unset.
    EXPECT_LT(data[0].strokeColor.r, 0.0f);
    // Negative channels mark a colour as unset. Apply was given a second builder colour too, but a
    // fill property writes the fill colour and leaves this marker standing.
    EXPECT_LT(data[1].strokeColor.a, 0.0f);
}

TEST(AnimateProperties, DocumentChangesEveryFrameAndTakesNewContent) {
    AnimateDocument document;
    TextDocument first;
    first.content = "first";
    document.setContent(first);
    document.prepareForFrame(kZero);
    EXPECT_EQ(document.readValue().content, "first");
    EXPECT_FALSE(document.changed());
    document.prepareForFrame(kZero);
    // Unlike opacity, the document is reported as changed after preparing the very same time with
    // the same content, so users of the flag see a change on each prepared frame.
    EXPECT_TRUE(document.changed());

    TextDocument second;
    second.content = "second";
    // Hold interpolation keeps a key's text until the next key is reached: 1.999 s still gives the
    // first text and 2.0 s, the key at 2000 ms, gives the second.
    document.stream()->addKeyframe(0, PropertyValue(first), kInterpolatorHold);
    document.stream()->addKeyframe(2000, PropertyValue(second), kInterpolatorHold);
    document.prepareForFrame(TimeUnit(1.999, 1.0));
    EXPECT_EQ(document.readValue().content, "first");
    document.prepareForFrame(TimeUnit(2.0, 1.0));
    EXPECT_EQ(document.readValue().content, "second");
    document.setContent(first);
    // setContent replaces the whole animation: both keyframes are gone, so they can no longer
    // override the new text.
    EXPECT_EQ(document.stream()->keyframeSize(), 0);
}

TEST(AnimateProperties, CopiesStartFromInitialValuesAndAreChanged) {
    AnimateOpacity opacity;
    opacity.stream()->addKeyframe(0, number(20.0), kInterpolatorLinear);
    opacity.stream()->addKeyframe(1000, number(40.0), kInterpolatorLinear);
    opacity.prepareForFrame(kZero);
    EXPECT_NEAR(opacity.readValue(), 0.2f, 1e-6f);
    auto copied = std::static_pointer_cast<AnimateOpacity>(opacity.copy());
    EXPECT_TRUE(copied->changed());
    // The copy has not been prepared yet. Its sampled value is not carried over from the source,
    // so a copy needs its own prepareForFrame before its value means anything.
    EXPECT_EQ(copied->readValue(), 1.0f);  // the initial value, not the source's 0.2
    ASSERT_NE(copied->stream(), opacity.stream());
    EXPECT_EQ(copied->stream()->keyframeSize(), 2);
    // The copied keys are sampled on their own: at 1 s the second key's 40 percent gives 0.4.
    copied->prepareForFrame(TimeUnit(1.0, 1.0));
    EXPECT_NEAR(copied->readValue(), 0.4f, 1e-6f);

    AnimateFillColor fill;
    fill.hueStream()->setEnable(true);
    auto fillCopy = fill.copy();
    EXPECT_EQ(fillCopy->type(), BaseAnimation::kFillColor);
    // The cast depends on copy() keeping the concrete type, which the line above checks. The
    // enabled flag has to travel with the stream, or the copied hue would have no effect.
    EXPECT_TRUE(static_cast<AnimateFillColor&>(*fillCopy).hueStream()->enabled());
}
