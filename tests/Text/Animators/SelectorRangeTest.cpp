/*
 * Checks how SelectorRange turns a start, an end and an offset into one weight per character. The
 * text is divided into units (characters, words or lines), a shape is evaluated for each unit
 * against the range, and a unit's weight goes to its characters; characters in no unit get 0.
 * Settings live in keyframe streams, so a test sets them, calls prepareForFrame to sample them,
 * and then readValue with a layout. Reading clears the changed flag. Easing, seeded shuffling and
 * copying are tested separately from the shape table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "SelectorLayouts.h"

using namespace Tolvane::Core;

namespace {

const TimeUnit kZero(0.0, 1.0);

// The rows of the table fill these fields by position, so a new field or another order means
// changing every row.
struct RangeCase {
    const char* what;
    std::string text;
    // 1 reads start and end as percent of the text, 2 as unit indices.
    int units;
    // 1 counts characters, 2 characters without blanks, 3 words and 4 lines. Other values form no
    // units.
    int basis;
    // 1 square, 2 ramp up, 3 ramp down, 4 triangle, 5 round, 6 smooth. Other values give 0 for
    // every character.
    int shape;
    float start, end, offset;
    float amount;
    float smoothness;
    std::vector<float> expected;
};

std::vector<float> read(SelectorRange& selector, const std::string& text) {
    // Prepares at time 0 and then reads, so the selector is no longer changed when this returns.
    selector.prepareForFrame(kZero);
    std::vector<float> values;
    selector.readValue(TestLayouts::Make(text), values);
    return values;
}

void expectValues(const std::vector<float>& values, const std::vector<float>& expected) {
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-4f) << i;
}

SelectorRange make(const RangeCase& c) {
    // Easing, random order and mix mode keep their defaults, so a table case depends on nothing
    // but the fields of its row.
    SelectorRange selector;
    selector.setUnits(c.units);
    selector.setBasis(c.basis);
    selector.setShape(c.shape);
    selector.setRange(c.start, c.end, c.offset);
    selector.setAmount(c.amount);
    selector.setSmoothness(c.smoothness);
    return selector;
}

}  // namespace

TEST(SelectorRange, StreamsAndDefaults) {
    SelectorRange selector;
    const auto& root = selector.streamGroup();
    EXPECT_EQ(root->matchName(), "ADBE Text Selector");
    EXPECT_EQ(root->streamSize(), 7);  // six range streams and "Advanced"
    EXPECT_EQ(root->getKeyframeStreamByMatchName("ADBE Text Index End")->defaultValue()->number(),
              6.0);
    auto advanced =
        std::static_pointer_cast<NamedGroupStream>(root->stream("ADBE Text Range Advanced"));
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(advanced->streamSize(), 10);
    // Streams are looked up by match name; the display name is separate and can read quite
    // differently.
    EXPECT_EQ(advanced->getKeyframeStreamByMatchName("ADBE Text Range Type2")->name(), "Based On");
    // Defaults: percent 0..100, square, amount 100: every character fully selected.
    expectValues(read(selector, "abc"), {1, 1, 1});
    EXPECT_EQ(selector.getMixMode(), BaseSelector::kAdd);
}

TEST(SelectorRange, ShapesUnitsAndBases) {
    // One character of "abc" is 33.33 points wide. An end at third + 20 covers the first one fully
    // and 20 / 33.33 = 60 % of the second.
    const float third = 100.0f / 3.0f;
    // Four characters are 25 points each. For the square, 20..70 covers 5 / 25 = 0.2 of the first
    // and 20 / 25 = 0.8 of the third. Other shapes are taken at the unit centres, so a ramp over
    // two words gives 0.25 and 0.75. An empty range at 50 turns the ramp into a step: 0 before it,
    // 1 after it. Blanks between words get 0, while a blank inside a line shares that line's
    // weight.
    const RangeCase cases[] = {
        {"square over all", "abcd", 1, 1, 1, 0, 100, 0, 100, 100, {1, 1, 1, 1}},
        {"square half, smooth", "abc", 1, 1, 1, 0, 50, 0, 100, 100, {1, 0.5f, 0}},
        // Smoothness 0: a unit covered 60 % is in, 40 % is out.
        {"square 60 %, hard", "abc", 1, 1, 1, 0, third + 20, 0, 100, 0, {1, 1, 0}},
        {"square 40 %, hard", "abc", 1, 1, 1, 0, third + 10, 0, 100, 0, {1, 0, 0}},
        // Exactly half at smoothness 0 would be 0 / 0: it is 0.5.
        {"square exactly half, hard", "ab", 1, 1, 1, 0, 25, 0, 100, 0, {0.5f, 0}},
        {"ramp up", "abcd", 1, 1, 2, 0, 100, 0, 100, 100, {0.125f, 0.375f, 0.625f, 0.875f}},
        {"ramp down", "abcd", 1, 1, 3, 0, 100, 0, 100, 100, {0.875f, 0.625f, 0.375f, 0.125f}},
        {"triangle", "abcd", 1, 1, 4, 0, 100, 0, 100, 100, {0.25f, 0.75f, 0.75f, 0.25f}},
        // Round: sqrt(0.25 - y^2) / 0.5 with y = 0.375, 0.125.
        {"round",
         "abcd",
         1,
         1,
         5,
         0,
         100,
         0,
         100,
         100,
         {0.661438f, 0.968246f, 0.968246f, 0.661438f}},
        // Smooth: (cos(pi t) + 1) / 2 with t = -0.75, -0.25, 0.25, 0.75.
        {"smooth",
         "abcd",
         1,
         1,
         6,
         0,
         100,
         0,
         100,
         100,
         {0.146447f, 0.853553f, 0.853553f, 0.146447f}},
        // Start and end are ordered: 20..70; the edge units are covered 20 % and 80 %.
        {"start after end", "abcd", 1, 1, 1, 70, 20, 0, 100, 100, {0.2f, 1, 0.8f, 0}},
        {"offset", "abcd", 1, 1, 1, 0, 50, 50, 100, 100, {0, 0, 1, 1}},
        {"index units", "abcd", 2, 1, 1, 1, 3, 0, 100, 100, {0, 1, 1, 0}},
        {"negative amount", "abcd", 1, 1, 1, 0, 100, 0, -100, 100, {-1, -1, -1, -1}},
        {"empty range, square", "abcd", 1, 1, 1, 50, 50, 0, 100, 100, {0, 0, 0, 0}},
        {"empty range, triangle", "abcd", 1, 1, 4, 50, 50, 0, 100, 100, {0, 0, 0, 0}},
        {"empty range, round", "abcd", 1, 1, 5, 50, 50, 0, 100, 100, {0, 0, 0, 0}},
        {"empty range, smooth", "abcd", 1, 1, 6, 50, 50, 0, 100, 100, {0, 0, 0, 0}},
        {"empty range, ramp up", "abcd", 1, 1, 2, 50, 50, 0, 100, 100, {0, 0, 1, 1}},
        {"without spaces",
         "ab cd",
         1,
         2,
         2,
         0,
         100,
         0,
         100,
         100,
         {0.125f, 0.375f, 0, 0.625f, 0.875f}},
        {"words", "ab cd", 1, 3, 2, 0, 100, 0, 100, 100, {0.25f, 0.25f, 0, 0.75f, 0.75f}},
        {"lines", "ab|cd", 1, 4, 2, 0, 100, 0, 100, 100, {0.25f, 0.25f, 0.75f, 0.75f}},
        {"lines keep blanks", "a |cd", 1, 4, 2, 0, 100, 0, 100, 100, {0.25f, 0.25f, 0.75f, 0.75f}},
        {"only blanks, words", "   ", 1, 3, 1, 0, 100, 0, 100, 100, {0, 0, 0}},
        // Values outside the enumerations still give one value per character.
        {"unknown basis", "abc", 1, 9, 1, 0, 100, 0, 100, 100, {0, 0, 0}},
        {"basis 0", "abc", 1, 0, 1, 0, 100, 0, 100, 100, {0, 0, 0}},
        {"unknown shape", "abc", 1, 1, 7, 0, 100, 0, 100, 100, {0, 0, 0}},
        {"shape 0", "abc", 1, 1, 0, 0, 100, 0, 100, 100, {0, 0, 0}},
        {"empty layout", "", 1, 1, 1, 0, 100, 0, 100, 100, {}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        SelectorRange selector = make(c);
        expectValues(read(selector, c.text), c.expected);
    }
}

TEST(SelectorRange, WordsWithoutAWordEndGiveZero) {
    SelectorRange selector;
    selector.setBasis(SelectorRange::kWords);
    auto layout = TestLayouts::Make("ab cd");
    // The indices here run from 0 to 4, so no record's own index equals 99 and not a single word
    // is closed.
    for (auto& record : layout) record.character.wordEnd = 99;  // no character ends a word
    selector.prepareForFrame(kZero);
    std::vector<float> values;
    selector.readValue(layout, values);
    expectValues(values, {0, 0, 0, 0, 0});
    // Only the first word ends: the characters after it fall in no unit.
    layout = TestLayouts::Make("ab cd");
    // Record 4 is the 'd' that closes the second word. The 'c' still names 4 as its word end, but
    // a word counts when the record at its end points to itself, so neither letter gets a unit.
    layout[4].character.wordEnd = 99;
    // values still holds the five earlier results: readValue replaces the contents and does not
    // append. The settings are unchanged, so no further prepareForFrame is needed.
    selector.readValue(layout, values);
    expectValues(values, {1, 1, 0, 0, 0});
}

TEST(SelectorRange, IndexRangeIsKeyframedInItsOwnStreams) {
    SelectorRange selector;
    selector.setUnits(SelectorRange::kIndex);
    const auto& root = selector.streamGroup();
    // The index range has start and end streams separate from the percent ones, so keys placed
    // here take effect only while the units are kIndex.
    auto start = root->getKeyframeStreamByMatchName("ADBE Text Index Start");
    start->addKeyframe(0, PropertyValue(0.0, PropertyValue::kNumber), kInterpolatorLinear);
    start->addKeyframe(1000, PropertyValue(2.0, PropertyValue::kNumber), kInterpolatorLinear);
    root->getKeyframeStreamByMatchName("ADBE Text Index End")
        ->setDefaultValue(PropertyValue(4.0, PropertyValue::kNumber));
    const auto layout = TestLayouts::Make("abcd");
    std::vector<float> values;
    selector.prepareForFrame(TimeUnit(1.0, 1.0));
    EXPECT_TRUE(selector.changed());
    selector.readValue(layout, values);
    EXPECT_FALSE(selector.changed());
    // At 1 s the start has reached its key value of 2, so the range 2..4 selects the last two
    // characters.
    expectValues(values, {0, 0, 1, 1});
    selector.prepareForFrame(TimeUnit(1.0, 1.0));
    // Preparing the same time again samples the same values, so the flag cleared by the read stays
    // down. Going back to 0 s moves the start from 2 to 0 and raises it again.
    EXPECT_FALSE(selector.changed());
    selector.prepareForFrame(TimeUnit(0.0, 1.0));
    EXPECT_TRUE(selector.changed());
    selector.readValue(layout, values);
    expectValues(values, {1, 1, 1, 1});
}

TEST(SelectorRange, EaseFollowsTheTimingCurve) {
    // Ease high and low 100: control points (1, 0) and (0, 1). The curve's y for each x is found
    // here by bisection on x(t) = 3t(1-t)^2 + t^3, y(t) = 3t^2(1-t) + t^3.
    auto curve = [](double x) {
        // Bisection needs x(t) never to fall, and it does not: its slope is 3(1 - 2t)^2, which is
        // 0 only at t = 0.5. Sixty halvings of 0..1 go below the precision of a double.
        double lo = 0, hi = 1;
        for (int i = 0; i < 60; ++i) {
            // The conditional picks the bound to overwrite: lo moves up while x(t) is still below
            // x, otherwise hi moves down.
            const double t = (lo + hi) / 2;
            (3 * t * (1 - t) * (1 - t) + t * t * t < x ? lo : hi) = t;
        }
        const double t = (lo + hi) / 2;
        return 3 * t * t * (1 - t) + t * t * t;
    };
    SelectorRange selector;
    selector.setShape(SelectorRange::kRampUp);
    selector.setEaseHigh(100);
    selector.setEaseLow(100);
    const std::vector<float> values = read(selector, "abcd");
    const double ramp[] = {0.125, 0.375, 0.625, 0.875};
    // The tolerance of 2e-3 is wide compared with the bisection's error and leaves room for a
    // selector that evaluates the curve less exactly.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(values[i], curve(ramp[i]), 2e-3) << i;
    // Shows that easing acts at all: the plain ramp has 0.125 here, while the curve gives about
    // 0.006.
    EXPECT_LT(values[0], 0.05f);
}

TEST(SelectorRange, ShuffleDrawsLowBitsWithRejection) {
    // Two units: one draw from 0..1, the low bit of the first output; odd swaps.
    for (uint32_t seed : {0u, 1u, 2u, 3u, 42u, 4000000000u}) {
        SCOPED_TRACE(seed);
        std::vector<float> values{1, 2};
        SelectorRange::Shuffle(values, seed);
        // The C++ standard fixes the output sequence of mt19937 for a seed, so the expected order
        // can be computed here with a second generator and is the same on every platform.
        const bool swapped = (std::mt19937(seed)() & 1u) != 0;
        EXPECT_EQ(values, swapped ? std::vector<float>({2, 1}) : std::vector<float>({1, 2}));
    }
    // Three units: a draw from 0..2 keeps two low bits and rejects 3, then one bit for 0..1.
    for (uint32_t seed : {0u, 7u, 99u}) {
        SCOPED_TRACE(seed);
        std::mt19937 generator(seed);
        // Starting at 3 forces the first draw. Rejecting 3 keeps 0, 1 and 2 equally likely, and
        // each retry consumes a whole generator output, so the number of rejections decides which
        // output the next draw uses.
        uint32_t first = 3;
        while (first == 3) first = generator() & 3u;
        const uint32_t second = generator() & 1u;
        std::vector<float> expected{10, 20, 30};
        // Position 0 swaps with the first draw, then position 1 with 1 plus the second. With draws
        // 2 and 1, {10, 20, 30} becomes {30, 20, 10} and then {30, 10, 20}.
        if (first != 0) std::swap(expected[0], expected[first]);
        if (second != 0) std::swap(expected[1], expected[2]);
        std::vector<float> values{10, 20, 30};
        SelectorRange::Shuffle(values, seed);
        EXPECT_EQ(values, expected);
    }
}

TEST(SelectorRange, RandomOrderIsStablePerSeed) {
    SelectorRange selector;
    selector.setShape(SelectorRange::kRampUp);
    selector.setRandomEnable(true);
    selector.setRandomSeed(12345);
    const std::vector<float> first = read(selector, "abcdefghij");
    // Same on every frame and for any text of the same length.
    EXPECT_EQ(read(selector, "abcdefghij"), first);
    // The order depends on the seed and the number of units, not on the characters themselves.
    EXPECT_EQ(read(selector, "0123456789"), first);
    // A permutation of the plain ramp, and not the plain ramp itself.
    std::vector<float> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    // Ten units have their centres at 0.05, 0.15 up to 0.95. Finding exactly these after sorting
    // shows that shuffling moves weights around without losing or repeating one.
    for (size_t i = 0; i < sorted.size(); ++i)
        EXPECT_NEAR(sorted[i], (static_cast<float>(i) + 0.5f) / 10.0f, 1e-6f);
    // Holds for this seed because the generator's sequence is fixed. Another seed or length could
    // in principle give back the plain order.
    EXPECT_NE(sorted, first);
    selector.setRandomSeed(54321);
    EXPECT_NE(read(selector, "abcdefghij"), first);
}

TEST(SelectorRange, CopyHasItsOwnStreamsAndFreshState) {
    SelectorRange selector;
    selector.setShape(SelectorRange::kRampUp);
    // Read only for its side effect: it clears the changed flag, so the flag found on the copy
    // cannot have come from the source.
    read(selector, "abcd");
    EXPECT_FALSE(selector.changed());
    SelectorRange copy(selector);
    EXPECT_TRUE(copy.changed());
    auto shape = copy.streamGroup();
    auto advanced =
        std::static_pointer_cast<NamedGroupStream>(shape->stream("ADBE Text Range Advanced"));
    ASSERT_NE(advanced, nullptr);
    // The nested group has to be duplicated too. The shape is among the settings the copy must
    // hold for itself, and a shared group would let an edit to one selector show up in the other.
    EXPECT_NE(advanced, std::static_pointer_cast<NamedGroupStream>(
                            selector.streamGroup()->stream("ADBE Text Range Advanced")));
    expectValues(read(copy, "abcd"), {0.125f, 0.375f, 0.625f, 0.875f});
    // A shared stream would turn the copy into a square and give 1 for all four characters.
    selector.setShape(SelectorRange::kSquare);
    expectValues(read(copy, "abcd"), {0.125f, 0.375f, 0.625f, 0.875f});
}
