/*
 * Runs TextAnimatorPass over the five letters "ABCDE" and checks the values it leaves for them.
 * Scene owns the groups, layout, builder and output; its frame method first prepares the groups
 * for a time and then applies them to the layout, an order that matters because apply works on the
 * prepared values. The tests compare output and change flags for a moving selector, scaled
 * offsets, skipped groups and tracking.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Text/Animators/AnimateOpacity.h"
#include "Render/Text/Animators/AnimatePosition.h"
#include "Render/Text/Animators/AnimateTracking.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Text/Animators/TextAnimatorPass.h"
#include "SelectorLayouts.h"

using namespace Tolvane::Core;

namespace {

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// "ABCDE" with a position animator (0, -20) and an opacity animator 0 %, both on a ramp-up
// selector whose start is keyed 0 -> 100 over 2 s.
struct Scene {
    Scene() {
        auto animator = std::make_shared<TextAnimator>();
        auto position = std::make_shared<AnimatePosition>();
        // Both properties have only a default value and no keyframes, so all motion between frames
        // comes from the selector's start.
        position->stream()->setDefaultValue(PropertyValue(Vec3T<float>(0, -20, 0), true));
        auto opacity = std::make_shared<AnimateOpacity>();
        opacity->stream()->setDefaultValue(number(0.0));
        animator->addAnimation(position);
        animator->addAnimation(opacity);
        auto selector = std::make_shared<SelectorRange>();
        selector->setShape(SelectorRange::kRampUp);
        auto start =
            selector->streamGroup()->getKeyframeStreamByMatchName("ADBE Text Percent Start");
        start->addKeyframe(0, number(0.0), kInterpolatorLinear);
        start->addKeyframe(2000, number(100.0), kInterpolatorLinear);
        animator->selectorMixer()->addSelector(selector);
        group = std::make_shared<TextAnimatorGroup>();
        group->addTextAnimator(animator);
        // The list shares this group with the member above, so a test can change it after
        // construction and the pass sees the change.
        groups.push_back(group);
        builder.setFontSize(40.0f);
    }

    uint32_t frame(double seconds, bool& moved) {
        moved = pass.prepare(groups, TimeUnit(seconds, 1.0), types);
        return pass.apply(groups, layout, builder, data);
    }

    std::shared_ptr<TextAnimatorGroup> group;
    TextAnimatorPass::Groups groups;
    std::vector<TextBuilder::LayoutData3> layout = TestLayouts::Make("ABCDE");
    TextBuilder builder;
    TextAnimatorPass pass;
    std::vector<AnimationData> data;
    uint32_t types = 0;
};

}  // namespace

TEST(TextAnimatorPass, OffsetAndOpacityFollowTheSelectorAmount) {
    struct Case {
        double seconds;
        std::vector<float> amounts;  // worked out from the ramp over the unit centres
    };
    // Centres 0.1 .. 0.9. At 1 s the range is 0.5..1: (0.7 - 0.5) / 0.5 and (0.9 - 0.5) / 0.5.
    // At 2 s the range is empty at 1 and no centre reaches it.
    const Case cases[] = {{0.0, {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}},
                          {1.0, {0, 0, 0, 0.4f, 0.8f}},
                          {2.0, {0, 0, 0, 0, 0}}};
    // One scene serves all the times, because the repeat check at the end needs the state left by
    // the frame before.
    Scene scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        bool moved = false;
        const uint32_t flags = scene.frame(c.seconds, moved);
        EXPECT_TRUE(moved);
        EXPECT_EQ(scene.types, BaseAnimation::kPosition | BaseAnimation::kOpacity);
        EXPECT_EQ(flags, TextAnimatorPass::kDataChanged);
        ASSERT_EQ(scene.data.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_NEAR(scene.data[i].position.x, 0.0f, 1e-6f) << i;
            // The amount scales the offset and fades the letter from 1 toward 0: at 0.4 the offset
            // is -8 and the opacity 0.6.
            EXPECT_NEAR(scene.data[i].position.y, -20.0f * c.amounts[i], 1e-5f) << i;
            EXPECT_NEAR(scene.data[i].opacity, 1.0f - c.amounts[i], 1e-5f) << i;
            EXPECT_EQ(scene.data[i].scale, Vec2T<float>(1, 1));
            EXPECT_LT(scene.data[i].fillColor.r, 0.0f);  // no colour property: unset
        }
    }
    // The same frame again: nothing moved, nothing to redraw.
    bool moved = true;
    EXPECT_EQ(scene.frame(2.0, moved), 0u);
    EXPECT_FALSE(moved);
}

TEST(TextAnimatorPass, SizeRatioScalesOffsetsOnly) {
    Scene scene;
    scene.group->setUserDataEnable(true);
    scene.group->setTextSize(20);  // font 40 over text size 20: offsets doubled
    bool moved = false;
    scene.frame(0.0, moved);
    // The last letter has amount 0.9 at 0 s, so the offset is -20 * 2 * 0.9 = -36, while the
    // opacity stays 1 - 0.9 = 0.1.
    EXPECT_NEAR(scene.data[4].position.y, -20.0f * 2.0f * 0.9f, 1e-5f);
    EXPECT_NEAR(scene.data[4].opacity, 0.1f, 1e-5f);
}

TEST(TextAnimatorPass, InvisibleGroupsAndDisabledAnimatorsLeaveDefaults) {
    Scene scene;
    scene.group->setUserDataEnable(true);
    scene.group->setStartTime(5.0);
    bool moved = true;
    EXPECT_EQ(scene.frame(1.0, moved), 0u);
    EXPECT_FALSE(moved);
    // Even when the group is skipped, the output is sized to the five letters and holds defaults,
    // so it can be read by index.
    ASSERT_EQ(scene.data.size(), 5u);
    EXPECT_EQ(scene.data[4].position, Vec2T<float>(0, 0));
    EXPECT_EQ(scene.data[4].opacity, 1.0f);

    Scene off;
    // The user data switch is off here, so no time window hides the group; the disabled animator
    // alone causes the skip.
    off.group->animations()[0]->streamGroup()->setEnable(false);
    EXPECT_EQ(off.frame(1.0, moved), 0u);
    EXPECT_EQ(off.types, 0u);  // a group without an enabled animator is not prepared
    EXPECT_EQ(off.data[4].opacity, 1.0f);
}

TEST(TextAnimatorPass, TrackingAsksForLayout) {
    Scene scene;
    auto animator = std::make_shared<TextAnimator>();
    auto tracking = std::make_shared<AnimateTracking>();
    tracking->streams()[0]->setDefaultValue(number(10.0));
    animator->addAnimation(tracking);
    scene.group->addTextAnimator(animator);
    uint32_t types = 0;
    scene.pass.prepare(scene.groups, TimeUnit(0.0, 1.0), types);
    const uint32_t flags = scene.pass.apply(scene.groups, scene.layout, scene.builder, scene.data);
    // Tracking changes the spacing of the letters, so new values alone are not enough and the
    // layout flag joins the data flag.
    EXPECT_EQ(flags, TextAnimatorPass::kDataChanged | TextAnimatorPass::kLayoutChanged);
    // No selector: every character gets the whole pair.
    EXPECT_EQ(scene.data[0].tracking, Vec2T<float>(5, 5));
    EXPECT_EQ(types & BaseAnimation::kTracking, BaseAnimation::kTracking);
}
