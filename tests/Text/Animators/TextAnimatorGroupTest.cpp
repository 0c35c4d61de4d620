/*
 * Checks how a group of text animators maps layer time to animation time, when it is visible, and
 * how animators are stored and copied. An opacity animation serves as a clock: clockAnimator
 * builds it, prepareForFrame on the group hands the mapped time down, and seenSeconds turns the
 * opacity back into seconds. Start, speed and text size take effect only with the user data switch
 * on, so the window and mapping tests turn it on before preparing a frame.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"
#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Text/Animators/AnimateOpacity.h"
#include "Render/Text/Animators/AnimatePosition.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"

using namespace Tolvane::Core;

namespace {

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// An animator whose opacity reads the time it is prepared at: 0 % at 0 s to 100 % at 10 s,
// so the value is seconds / 10.
std::shared_ptr<TextAnimator> clockAnimator() {
    auto animator = std::make_shared<TextAnimator>();
    auto opacity = std::make_shared<AnimateOpacity>();
    // Key times are in milliseconds, so 10000 is the 10 s end. At 3.5 s the linear curve gives 35
    // %, which readValue returns as 0.35.
    opacity->stream()->addKeyframe(0, number(0.0), kInterpolatorLinear);
    opacity->stream()->addKeyframe(10000, number(100.0), kInterpolatorLinear);
    animator->addAnimation(opacity);
    return animator;
}

// The time an animator saw, in seconds.
double seenSeconds(const TextAnimator& animator) {
    // The cast is unchecked and the result is used at once, so the animator must still hold an
    // opacity animation and must have been prepared.
    auto opacity =
        std::static_pointer_cast<AnimateOpacity>(animator.getAnimation(BaseAnimation::kOpacity));
    return opacity->readValue() * 10.0;
}

}  // namespace

TEST(TextAnimatorGroup, WithoutUserDataTheLayerTimeIsSeen) {
    TextAnimatorGroup group;
    EXPECT_EQ(group.streamGroup()->matchName(), "ADBE Text Animators");
    group.prepareForFrame(TimeUnit(7.0, 1.0));
    EXPECT_TRUE(group.isVisible());  // visible even with no animator
    EXPECT_FALSE(group.isValid());
    auto animator = clockAnimator();
    group.addTextAnimator(animator);
    group.setStartTime(5.0);  // ignored while the switch is off
    group.prepareForFrame(TimeUnit(3.5, 1.0));
    EXPECT_NEAR(seenSeconds(*animator), 3.5, 1e-5);
    EXPECT_EQ(group.sizeRatio(40.0f), 1.0f);
}

TEST(TextAnimatorGroup, Windows) {
    struct Case {
        double seconds;
        bool visible;
    };
    // Start 2 s, display 3 s.
    const Case cases[] = {{1.999, false}, {2.0, true}, {4.999, true}, {5.0, false}};
    TextAnimatorGroup group;
    group.addTextAnimator(clockAnimator());
    group.setUserDataEnable(true);
    group.setStartTime(2.0);
    group.setDisplayDuration(3.0);
    // The window includes its start and excludes its end: 2 + 3 = 5 s is already outside.
    // isVisibleAtTime answers for the time it is given, while isVisible is read after
    // prepareForFrame; both must agree at the edges.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(group.isVisibleAtTime(c.seconds), c.visible);
        group.prepareForFrame(TimeUnit(c.seconds, 30.0));
        EXPECT_EQ(group.isVisible(), c.visible);
    }
    // Inside the window but without animators: not visible.
    TextAnimatorGroup empty;
    empty.setUserDataEnable(true);
    empty.prepareForFrame(TimeUnit(1.0, 1.0));
    EXPECT_FALSE(empty.isVisible());
    EXPECT_FALSE(empty.changed());
}

TEST(TextAnimatorGroup, TimeMappingAndLoops) {
    struct Case {
        const char* what;
        double total;
        bool loop;
        double layerSeconds;
        double seen;
    };
    // Start 2 s, display 5 s, speed 2: layer time 3 s is 2 s of animation time.
    const Case cases[] = {
        {"clamped to the total", 1.0, false, 3.0, 1.0},
        {"looped over the total", 1.0, true, 3.0, 0.0},
        {"looped, later", 1.5, true, 3.4, 2.8 - 1.5},
        {"inside the total", 10.0, false, 3.25, 2.5},
        // A loop over no time at all stays at time 0 (no remainder by zero).
        {"loop of total 0", 0.0, true, 3.0, 0.0},
        {"loop of negative total", -1.0, true, 3.0, 0.0},
    };
    // Animation time is (layer time - start) * speed, then limited by the total. At 3.4 s that is
    // 1.4 * 2 = 2.8, and looping over 1.5 leaves 1.3; without a loop, 2 s against a total of 1
    // stops at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextAnimatorGroup group;
        auto animator = clockAnimator();
        group.addTextAnimator(animator);
        group.setUserDataEnable(true);
        group.setTotalDuration(c.total);
        group.setStartTime(2.0);
        // Set after the total, because setting a total alone also gives the display duration that
        // value, as SettersAndSizeRatio checks.
        group.setDisplayDuration(5.0);
        group.setSpeed(2.0f);
        group.setLoop(c.loop);
        group.prepareForFrame(TimeUnit(c.layerSeconds, 1.0));
        ASSERT_TRUE(group.isVisible());
        EXPECT_NEAR(seenSeconds(*animator), c.seen, 1e-4);
    }
}

TEST(TextAnimatorGroup, SettersAndSizeRatio) {
    TextAnimatorGroup group;
    group.setSpeed(3.0f);
    group.setTotalDuration(4.0);
    // The switch is off here, so speed() reads 1 although 3 was just set, while the display
    // duration follows the total.
    EXPECT_EQ(group.speed(), 1.0f);
    EXPECT_EQ(group.displayDuration(), 4.0);
    group.setStartTime(1.0);
    group.setDisplayDuration(2.0);
    group.setLoop(true);
    // The reset returns the start to 0 and the display duration to the total of 4 s, but leaves
    // the loop flag on.
    group.resetUserData();
    EXPECT_EQ(group.startTime(), 0.0);
    EXPECT_EQ(group.displayDuration(), 4.0);
    EXPECT_TRUE(group.loop());

    group.setTextSize(20);
    EXPECT_EQ(group.sizeRatio(40.0f), 1.0f);  // switch off
    group.setUserDataEnable(true);
    EXPECT_EQ(group.sizeRatio(40.0f), 2.0f);
    // The ratio is font size over text size, 40 / 20 = 2 above; a text size of 0 gives 1 instead
    // of a division by zero.
    group.setTextSize(0);
    EXPECT_EQ(group.sizeRatio(40.0f), 1.0f);
}

TEST(TextAnimatorGroup, InsertionOrderAndValidity) {
    TextAnimatorGroup group;
    auto a = clockAnimator();
    auto b = clockAnimator();
    auto c = std::make_shared<TextAnimator>();
    c->addAnimation(std::make_shared<AnimatePosition>());
    // An index of -1 appends, 5 is beyond the one animator present and appends too, and 0 inserts
    // in front, so the order ends as c, a, b.
    group.addTextAnimator(a, -1);
    group.addTextAnimator(b, 5);  // past the end: appended
    group.addTextAnimator(c, 0);
    ASSERT_EQ(group.animationSize(), 3);
    EXPECT_EQ(group.animations()[0], c);
    EXPECT_EQ(group.animations()[2], b);
    EXPECT_EQ(group.streamGroup()->stream(0u), c->streamGroup());
    EXPECT_EQ(group.streamGroup()->stream(2u), b->streamGroup());
    EXPECT_EQ(group.typeMask(), BaseAnimation::kOpacity | BaseAnimation::kPosition);

    // All animators disabled: not valid and no change reported.
    for (auto* x : {&a, &b, &c}) (*x)->streamGroup()->setEnable(false);
    EXPECT_FALSE(group.isValid());
    group.prepareForFrame(TimeUnit(1.0, 1.0));
    EXPECT_FALSE(group.changed());
    // isValid follows the enable flags without a new prepare, and one enabled animator of the
    // three is enough.
    a->streamGroup()->setEnable(true);
    EXPECT_TRUE(group.isValid());
    group.prepareForFrame(TimeUnit(1.0, 1.0));
    EXPECT_TRUE(group.changed());
}

TEST(TextAnimator, PropertiesReplaceAndRemove) {
    TextAnimator animator;
    const auto& root = animator.streamGroup();
    EXPECT_EQ(root->matchName(), "ADBE Text Animator");
    ASSERT_NE(root->stream("ADBE Text Selectors"), nullptr);
    ASSERT_NE(root->stream("ADBE Text Animator Properties"), nullptr);
    EXPECT_FALSE(animator.isValid());

    auto first = std::make_shared<AnimateOpacity>();
    auto second = std::make_shared<AnimateOpacity>();
    animator.addAnimation(first);
    // An animator holds one animation per type: the second opacity replaces the first, and the
    // stream found by name must change with it.
    animator.addAnimation(second);
    EXPECT_EQ(animator.getAnimation(BaseAnimation::kOpacity), second);
    EXPECT_EQ(animator.properties()->stream("ADBE Text Opacity"), second->stream());
    EXPECT_TRUE(animator.isValid());

    animator.removeAnimation(BaseAnimation::kOpacity);
    EXPECT_EQ(animator.getAnimation(BaseAnimation::kOpacity), nullptr);
    EXPECT_EQ(animator.properties()->stream("ADBE Text Opacity"), nullptr);
    EXPECT_EQ(animator.typeMask(), BaseAnimation::kOpacity);  // the mask keeps the bit
    EXPECT_FALSE(animator.isValid());
}

TEST(TextAnimator, CopyHoldsCopiesOfPropertiesAndSelectors) {
    auto animator = clockAnimator();
    animator->selectorMixer()->addSelector(std::make_shared<SelectorRange>());
    TextAnimatorGroup group;
    group.setName("title");
    group.setUserDataEnable(true);
    group.setTextSize(30);
    group.addTextAnimator(animator);
    TextAnimatorGroup copy(group);
    EXPECT_EQ(copy.name(), "title");
    EXPECT_EQ(copy.textSize(), 30);
    EXPECT_TRUE(copy.userDataEnabled());
    ASSERT_EQ(copy.animationSize(), 1);
    const auto copied = copy.animations()[0];
    // The copy must not share its animator, opacity animation or selector mixer with the source,
    // or preparing one would alter the other.
    EXPECT_NE(copied, animator);
    EXPECT_NE(copied->getAnimation(BaseAnimation::kOpacity),
              animator->getAnimation(BaseAnimation::kOpacity));
    EXPECT_EQ(copied->selectorMixer()->selectors().size(), 1u);
    EXPECT_NE(copied->selectorMixer(), animator->selectorMixer());
    EXPECT_EQ(copied->typeMask(), BaseAnimation::kOpacity);
    // The copied root has to hold the copied properties group, or a lookup by name would reach
    // other streams than properties() does.
    EXPECT_EQ(copied->streamGroup()->stream("ADBE Text Animator Properties"), copied->properties());
    copy.prepareForFrame(TimeUnit(4.0, 1.0));
    EXPECT_NEAR(seenSeconds(*copied), 4.0, 1e-5);
}
