/*
 * Checks the keyframe streams that map playback time to source time, both for freezes and for
 * speed curves, and the curve sampling in ComputeYForPath. Keys are in milliseconds of playback
 * and their values in seconds of source, so a steeper rise between keys means faster playback.
 * Most expectations list the whole key set through expectKeys; progress then probes the values
 * between and beyond keys.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Render/Geometry/Bezier.h"
#include "Render/Geometry/Line.h"
#include "Render/Geometry/TimeRemapper.h"

using namespace Tolvane::Core;

namespace {
struct Key {
    int64_t ms;
    double seconds;
};

// Keys are visited in stream order, so the expected list must be in ascending time. A wrong count
// ends this helper before expected is indexed, but the calling test carries on.
void expectKeys(const KeyframeStream& stream, const std::vector<Key>& expected) {
    auto keys = stream.keyframes();
    ASSERT_EQ(keys.size(), expected.size());
    size_t i = 0;
    for (const auto& entry : keys) {
        EXPECT_EQ(entry.first, expected[i].ms) << i;
        EXPECT_NEAR(entry.second->value()->number(), expected[i].seconds, 1e-9) << i;
        ++i;
    }
}
}  // namespace

TEST(TimeRemapper, FreezeStreams) {
    auto freeze = TimeRemapper::ConstructFreezeStream(1.25);
    EXPECT_EQ(freeze->matchName(), "tl_time_remap");
    EXPECT_EQ(freeze->name(), "time_remap");
    EXPECT_EQ(freeze->keyframeSize(), 0);
    EXPECT_EQ(freeze->progress(99999)->number(), 1.25);

    auto start = TimeRemapper::ConstructFreezeStartStream(1.0, 3.0);
    expectKeys(*start, {{1000, 1.0}, {3000, 3.0}});
    // Outside the keys the nearest key's value holds: 1.0 before 1000 ms and 3.0 after 3000 ms.
    EXPECT_EQ(start->progress(0)->number(), 1.0);
    EXPECT_NEAR(start->progress(2000)->number(), 2.0, 1e-6);
    EXPECT_EQ(start->progress(5000)->number(), 3.0);
    expectKeys(*TimeRemapper::ConstructFreezeEndStream(1.0, 3.0), {{1000, 1.0}, {3000, 3.0}});

    auto segment = TimeRemapper::ConstructFreezeSegmentStream(0, 10, 4, 2);
    expectKeys(*segment, {{0, 0}, {4000, 4}, {6000, 4}, {10000, 10}});
    // The hold on this key keeps the value at 4 until 6000 ms. The other 6 source seconds then fit
    // in 4 seconds, so 8000 ms gives 4 + 6 / 2 = 7.
    EXPECT_EQ(segment->keyframes().at(4000)->interpolatorType(), kInterpolatorHold);
    EXPECT_EQ(segment->progress(5999)->number(), 4.0);
    EXPECT_NEAR(segment->progress(8000)->number(), 7.0, 1e-6);
    // The end at 5 s falls inside the freeze, which lasts until 6 s, so no closing key follows it.
    expectKeys(*TimeRemapper::ConstructFreezeSegmentStream(0, 5, 4, 2),
               {{0, 0}, {4000, 4}, {6000, 4}});
}

TEST(TimeRemapper, CurveSpeedStream) {
    Line flat(0.0f, 1.0f, 4.0f, 1.0f);
    // Two source seconds in 4 steps make 0.5 s a step, which takes 500 ms at speed 1.
    auto steady = TimeRemapper::ConstructCurveSpeedStream({&flat}, 2.0, 1.0f, 4);
    expectKeys(*steady, {{0, 0}, {500, 0.5}, {1000, 1.0}, {1500, 1.5}, {2000, 2.0}});

    // A stalled curve runs at the minimum speed: the key interval stretches by 100.
    Line stalled(0.0f, 0.0f, 4.0f, 0.0f);
    auto slow = TimeRemapper::ConstructCurveSpeedStream({&stalled}, 2.0, 1.0f, 4);
    expectKeys(*slow, {{0, 0}, {50000, 0.5}, {100000, 1.0}, {150000, 1.5}, {200000, 2.0}});

    // Speeds above 1 are scaled by the intensity: 3 at intensity 0.5 plays at 2.
    Line fast(0.0f, 3.0f, 2.0f, 3.0f);
    // The speed is 1 + (3 - 1) x 0.5 = 2, so each 0.5 s step takes 250 ms.
    auto quick = TimeRemapper::ConstructCurveSpeedStream({&fast}, 1.0, 0.5f, 2);
    expectKeys(*quick, {{0, 0}, {250, 0.5}, {500, 1.0}});

    // Without curves a single key remains; with zero steps there is none.
    EXPECT_EQ(TimeRemapper::ConstructCurveSpeedStream({}, 1.0, 1.0f, 4)->keyframeSize(), 1);
    EXPECT_EQ(TimeRemapper::ConstructCurveSpeedStream({&flat}, 1.0, 1.0f, 0)->keyframeSize(), 0);
}

TEST(TimeRemapper, ComputeYForPathWalksSegments) {
    // Two straight pieces: up from (0, 0) to (2, 2), flat to (4, 2). A straight segment answers
    // the smoothstep parameter of the abscissa.
    Line rise(0.0f, 0.0f, 2.0f, 2.0f);
    Line level(2.0f, 2.0f, 4.0f, 2.0f);
    // Four samples over a width of 4 fall at x = 0, 1, 2 and 3: the end point is left out, and x =
    // 2 is where the pieces meet.
    auto ys = TimeRemapper::ComputeYForPath({&rise, &level}, 4);
    ASSERT_EQ(ys.size(), 4u);
    EXPECT_FLOAT_EQ(ys[0], 0.0f);
    EXPECT_FLOAT_EQ(ys[1], 2.0f * 0.5f);  // smoothstep(0.5) = 0.5
    EXPECT_FLOAT_EQ(ys[2], 2.0f);
    EXPECT_FLOAT_EQ(ys[3], 2.0f);

    // A curve is read from its 50-point table: a straight cubic gives the line's heights.
    Bezier ramp(Vec2T<float>(0, 0), Vec2T<float>(1, 1), Vec2T<float>(2, 2), Vec2T<float>(3, 3));
    auto curveYs = TimeRemapper::ComputeYForPath({&ramp}, 3);
    ASSERT_EQ(curveYs.size(), 3u);
    EXPECT_NEAR(curveYs[1], 1.0f, 1e-5);
    EXPECT_NEAR(curveYs[2], 2.0f, 1e-5);
    EXPECT_TRUE(TimeRemapper::ComputeYForPath({&ramp}, 0).empty());
}
