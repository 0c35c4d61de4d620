// The transition kit's CPU motion: progress curves, the pi-digit wiggle (keys read at offsets of
// the digit table) and the placement of the two pictures, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Render/Effects/Transition/TransitionKit.h"

using namespace Tolvane::Core;

namespace {

using V2 = Vec2T<float>;

float wiggle(unsigned int key, int count = 1, int component = 0) {
    float values[TransitionKit::kMaxWiggleComponents] = {0, 0};
    TransitionKit::GetDstValueForIndex(key, values, count, 1.0f);
    return values[component];
}

}  // namespace

TEST(TransitionKitMotion, PiDigitsAtOffsets) {
    const std::string digits(TransitionKit::kPiDigits);
    ASSERT_EQ(digits.size(), static_cast<size_t>(TransitionKit::kPiDigitCount));
    const struct {
        size_t offset;
        const char* six;
    } cases[] = {
        {0, "314159"}, {174, "110555"}, {348, "436789"}, {523, "021394"}, {10000, "856672"}};
    for (const auto& c : cases) EXPECT_EQ(digits.substr(c.offset, 6), c.six) << c.offset;
}

TEST(TransitionKitMotion, ProgressCurves) {
    const struct {
        float x;
        TransitionKit::ActionMode mode;
        float expected;
    } cases[] = {{0.3f, -1, 0.3f}, {0.3f, 1, 0.3f},  {1.5f, 2, 1.5f}, {0.0f, 0, 0.0f},
                 {0.5f, 0, 1.0f},  {0.25f, 0, 0.5f}, {1.0f, 0, 0.0f}, {1.25f, 0, -0.5f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(TransitionKit::ActionProgress(c.x, c.mode), c.expected, 1e-6)
            << c.x << " mode " << c.mode;
    }
}

TEST(TransitionKitMotion, WiggleKeysReadSixDigits) {
    const struct {
        unsigned int key;
        int count, component;
        float expected;
    } cases[] = {
        {0, 1, 0, -0.371682f},    // angle 0: offset 0, 314159
        {1, 1, 0, -0.778890f},    // sin 1 degree: offset 174, 110555
        {90, 1, 0, 0.713344f},    // sin 90: offset 10000, 856672
        {200, 1, 0, -0.371682f},  // a negative sine reads offset 0
        {1, 2, 0, -0.126422f},    // 2 degrees: offset 348
        {1, 2, 1, -0.957212f},    // 3 degrees: offset 523
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(wiggle(c.key, c.count, c.component), c.expected, 1e-6)
            << c.key << "/" << c.count << "/" << c.component;
    }
    float scaled = 0;
    TransitionKit::GetDstValueForIndex(1, &scaled, 1, 10.0f);
    EXPECT_NEAR(scaled, -7.78890f, 1e-5);
}

TEST(TransitionKitMotion, WiggleAtATimeMixesNeighbouringKeys) {
    const struct {
        float time, frequency;
        float expected;
    } cases[] = {
        {0.0f, 5.0f, wiggle(0)},
        {3.0f, 0.0f, wiggle(0)},
        {2.0f, 0.5f, wiggle(1)},
        {0.45f, 5.0f, 0.75f * wiggle(2) + 0.25f * wiggle(3)},
        // Before key 0 the values extrapolate from keys 0 and 1.
        {-0.5f, 1.0f, 1.5f * wiggle(0) - 0.5f * wiggle(1)},
    };
    for (const auto& c : cases) {
        float value = 0;
        TransitionKit::GetResultForFrame(c.time, &value, 1, 1.0f, c.frequency);
        EXPECT_NEAR(value, c.expected, 1e-5) << c.time << " x " << c.frequency;
    }
}

namespace {

// A 100 x 80 layer, not grown, its centre the pivot.
TransitionKit::MotionInput centred() {
    TransitionKit::MotionInput in;
    in.center = V2(0.5f, 0.5f);
    in.grownSize = Vec2i(100, 80);
    in.layerSize = Vec2i(100, 80);
    return in;
}

V2 sourceOf(const TransitionKit::Motion& motion, const V2& pixel) {
    return motion.inverse.transformPoint(pixel);
}

}  // namespace

TEST(TransitionKitMotion, PlacementOfBothPictures) {
    const V2 view(100, 80);
    const V2 probe(70, 40);
    TransitionKit::MotionInput in = centred();
    in.offsetX = 0.2f;
    in.scaleX = 1.0f;  // scale factor 2 at full progress
    in.scaleY = 1.0f;
    const struct {
        const char* name;
        float progress;
        int mode;         // every mode parameter
        float direction;  // 1 previous, -1 next
        V2 expected;      // the source pixel the probe reads
    } cases[] = {
        // There-and-back curves at the ends: a pure translation of the centre, the identity.
        {"back and forth, start", 0.0f, 0, 1, probe},
        {"back and forth, end", 1.0f, 0, -1, probe},
        // At the middle both carry offset 20 and scale 2 about the centre (50, 40).
        {"back and forth, middle", 0.5f, 0, 1, V2(50 + (70 - 70) / 2.0f, 40)},
        {"back and forth, middle, next", 0.5f, 0, -1, V2(50, 40)},
        // One way: the previous picture leaves, the next arrives from offset -20 and scale 1/2.
        {"one way, previous at the end", 1.0f, -1, 1, V2(50, 40)},
        {"one way, next at the start", 0.0f, -1, -1, V2(50 + (70 - 30) * 2.0f, 40)},
        {"one way, next at the end", 1.0f, -1, -1, probe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        in.progress = c.progress;
        in.offsetMode = in.scaleMode = in.rotationMode = c.mode;
        const TransitionKit::Motion m = TransitionKit::MakeMotion(in, 0.0f, c.direction, view);
        const V2 at = sourceOf(m, probe);
        EXPECT_NEAR(at.x, c.expected.x, 1e-3);
        EXPECT_NEAR(at.y, c.expected.y, 1e-3);
    }
}

TEST(TransitionKitMotion, RotationWiggleAndSingularScale) {
    const V2 view(100, 80);
    TransitionKit::MotionInput in = centred();
    // A quarter turn at full progress (one way): right of the centre comes from above it.
    in.progress = 1.0f;
    in.rotation = 90.0f;
    TransitionKit::Motion m = TransitionKit::MakeMotion(in, 0.0f, 1.0f, view);
    V2 at = sourceOf(m, V2(60, 40));
    EXPECT_NEAR(at.x, 50.0f, 1e-3);
    EXPECT_NEAR(at.y, 30.0f, 1e-3);

    // Rotation wiggle of amplitude 10 at key 0 (time 0): -3.71682 degrees, kept as the result.
    in.rotation = 0.0f;
    in.wiggleRotation = 10.0f;
    in.wiggleFrequency = 2.0f;
    m = TransitionKit::MakeMotion(in, 0.0f, 1.0f, view);
    EXPECT_NEAR(m.wiggleRotation, -3.71682f, 1e-4);
    // Position wiggle relative to the grown width, at key 1 (0.5 s at 2 keys a second).
    in.wiggleRotation = 0.0f;
    in.wigglePosition = 0.1f;
    in.uniformWiggle = true;
    m = TransitionKit::MakeMotion(in, 0.5f, 1.0f, view);
    EXPECT_NEAR(m.wigglePosition.x, -0.778890f * 10.0f, 1e-4);
    EXPECT_EQ(m.wigglePosition.x, m.wigglePosition.y);

    // Scale X of -100 % at full progress collapses the x axis: the placement is the identity.
    in = centred();
    in.progress = 1.0f;
    in.scaleX = -1.0f;
    m = TransitionKit::MakeMotion(in, 0.0f, 1.0f, view);
    EXPECT_TRUE(m.inverse.isIdentity());
    m = TransitionKit::MakeMotion(in, 0.0f, -1.0f, view);
    EXPECT_TRUE(std::isfinite(m.inverse.a) && std::isfinite(m.inverse.tx));
}
