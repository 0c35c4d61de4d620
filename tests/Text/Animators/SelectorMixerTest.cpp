/*
 * Checks how SelectorMixer folds the outputs of several selectors into one amount per character.
 * Each test fills a mixer with SelectorRange objects over a four-character layout, and mix()
 * prepares the frame before reading, the order in which selectors expect their calls. Selectors
 * are combined in the order they were added, each by its own mode, and the first one starts the
 * result. Disabled selectors take no part in values or change tracking.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Text/Animators/SelectorMixer.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "SelectorLayouts.h"

using namespace Tolvane::Core;

namespace {

// A selector over four characters: square over everything with the amount, or a ramp up
// (0.125, 0.375, 0.625, 0.875) times the amount.
std::shared_ptr<SelectorRange> selector(int mode, float amount, bool ramp = false) {
    auto s = std::make_shared<SelectorRange>();
    s->setMode(mode);
    // The amount is in percent, so 100 gives 1 and -50 gives -0.5. The range is left at its
    // default, which covers the whole text.
    s->setAmount(amount);
    if (ramp) s->setShape(SelectorRange::kRampUp);
    return s;
}

std::vector<float> mix(SelectorMixer& mixer) {
    mixer.prepareForFrame(TimeUnit(0.0, 1.0));
    std::vector<float> amounts;
    mixer.readValue(TestLayouts::Make("abcd"), amounts);
    return amounts;
}

void expectValues(const std::vector<float>& values, const std::vector<float>& expected) {
    // The size check is fatal so that the loop cannot index past the end of the shorter vector.
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-5f) << i;
}

}  // namespace

TEST(SelectorMixer, Modes) {
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<SelectorRange>> selectors;
        std::vector<float> expected;
    };
    using S = BaseSelector;
    // Worked for the first character of the two-selector cases, where the ramp gives 0.125:
    // subtract 1 - 0.125 = 0.875, intersect 0.5 * 0.125 = 0.0625, difference |0.5 - 0.125| =
    // 0.375. A first selector of -0.5 in Subtract mode gives sgn(-0.5) + 0.5 = -0.5. An unknown
    // mode leaves the running result as it is.
    const Case cases[] = {
        {"no selector", {}, {1, 1, 1, 1}},
        {"one ramp", {selector(S::kAdd, 100, true)}, {0.125f, 0.375f, 0.625f, 0.875f}},
        // The first in Subtract mode gives sgn(v) - v, unclamped.
        {"first subtracts", {selector(S::kSubtract, 100, true)}, {0.875f, 0.625f, 0.375f, 0.125f}},
        {"first subtracts a negative", {selector(S::kSubtract, -50)}, {-0.5f, -0.5f, -0.5f, -0.5f}},
        {"add is clamped", {selector(S::kAdd, 100), selector(S::kAdd, 100)}, {1, 1, 1, 1}},
        {"add cancels", {selector(S::kAdd, -100), selector(S::kAdd, 100)}, {0, 0, 0, 0}},
        {"subtract",
         {selector(S::kAdd, 100), selector(S::kSubtract, 100, true)},
         {0.875f, 0.625f, 0.375f, 0.125f}},
        {"intersect",
         {selector(S::kAdd, 50), selector(S::kIntersect, 100, true)},
         {0.0625f, 0.1875f, 0.3125f, 0.4375f}},
        {"min",
         {selector(S::kAdd, 50), selector(S::kMin, 100, true)},
         {0.125f, 0.375f, 0.5f, 0.5f}},
        {"max",
         {selector(S::kAdd, 50), selector(S::kMax, 100, true)},
         {0.5f, 0.5f, 0.625f, 0.875f}},
        {"difference",
         {selector(S::kAdd, 50), selector(S::kDifference, 100, true)},
         {0.375f, 0.125f, 0.125f, 0.375f}},
        {"unknown mode", {selector(S::kAdd, 50), selector(9, 100, true)}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // addSelector appends, so a mixer shared between cases would carry selectors over from one
        // to the next.
        SelectorMixer mixer;
        for (const auto& s : c.selectors) mixer.addSelector(s);
        expectValues(mix(mixer), c.expected);
    }
}

TEST(SelectorMixer, DisabledSelectorsAreNeitherPreparedNorRead) {
    SelectorMixer mixer;
    auto off = selector(BaseSelector::kAdd, 100, true);
    off->streamGroup()->setEnable(false);
    mixer.addSelector(off);
    // A disabled selector stays registered in the group; it is skipped when the mixer is
    // evaluated.
    EXPECT_EQ(mixer.streamGroup()->streamSize(), 1);
    EXPECT_TRUE(off->changed());
    EXPECT_FALSE(mixer.changed());  // the changed selector is disabled
    // With no enabled selector the result is 1 everywhere, the same as for an empty mixer, so the
    // property applies in full.
    expectValues(mix(mixer), {1, 1, 1, 1});
    EXPECT_TRUE(off->changed());  // never read

    auto on = selector(BaseSelector::kAdd, 50);
    mixer.addSelector(on);
    EXPECT_TRUE(mixer.changed());
    expectValues(mix(mixer), {0.5f, 0.5f, 0.5f, 0.5f});
    // Reading cleared the enabled selector's flag. The disabled one is still changed, yet must not
    // keep the mixer changed.
    EXPECT_FALSE(mixer.changed());
}

TEST(SelectorMixer, CopyHoldsCopiesOfTheSelectors) {
    SelectorMixer mixer;
    auto ramp = selector(BaseSelector::kAdd, 100, true);
    mixer.addSelector(ramp);
    SelectorMixer copy(mixer);
    ASSERT_EQ(copy.selectors().size(), 1u);
    EXPECT_NE(copy.selectors()[0], ramp);
    EXPECT_EQ(copy.streamGroup()->streamSize(), 1);
    // The copied group has to list the copied selector's own streams; otherwise edits made through
    // the group would not reach the selector that is evaluated.
    EXPECT_EQ(copy.streamGroup()->stream(0u), copy.selectors()[0]->streamGroup());
    // Had the copy shared its selector, this would turn its four values into zeros.
    ramp->setAmount(0);
    expectValues(mix(copy), {0.125f, 0.375f, 0.625f, 0.875f});
}
