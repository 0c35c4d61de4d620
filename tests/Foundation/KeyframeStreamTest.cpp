/*
 * Checks how a keyed property is evaluated over time, edited, copied and read into plain fields.
 * The tests build small streams, ask for values at chosen times, and compare them with hand-worked
 * numbers, with independent reference curves, or with a second way of evaluating the same stream.
 * Three reading paths are covered: progress returns a shared value, valueAt writes into a caller's
 * value, and LoadValueForTime writes into a plain field and reports whether it changed. Curves
 * cached between calls are watched through build counters kept by KeyframeData; these run on
 * across tests, so only their differences mean anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLPathData.h"
#include "Render/Text/TextDocument.h"

using namespace Tolvane::Core;

namespace {

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// Keys at 0 ms (0) and 1000 ms (100), the first of the given kind.
std::shared_ptr<KeyframeStream> rampStream(int firstKind, int secondKind = kInterpolatorLinear) {
    // With a span of 1000 ms and a rise of 100, the value is 100 times the segment's ratio: 250 ms
    // on a linear segment is ratio 0.25, value 25. Tests below rely on this to read a timing curve
    // straight from the value.
    auto stream = std::make_shared<KeyframeStream>("ramp", "Ramp", PropertyValue::kNumber);
    stream->addKeyframe(0, number(0.0), firstKind);
    stream->addKeyframe(1000, number(100.0), secondKind);
    return stream;
}

// A missing value is recorded as a failure but does not end the test. The NaN returned then fails
// the caller's comparison too, since NaN is neither equal nor near to anything, and no null
// pointer is followed.
double valueAt(KeyframeStream& stream, int64_t ms) {
    auto value = stream.progress(ms);
    EXPECT_NE(value, nullptr) << ms;
    return value ? value->number() : std::nan("");
}

// Cubic-bezier timing curve by bisection in double, independent of KeySpline.
double referenceEase(double x1, double y1, double x2, double y2, double x) {
    // One coordinate of a cubic whose ends are fixed at 0 and 1: the first end's term is zero and
    // drops out, and the last end's is plain t cubed.
    auto coord = [](double t, double a1, double a2) {
        const double mt = 1.0 - t;
        return 3.0 * mt * mt * t * a1 + 3.0 * mt * t * t * a2 + t * t * t;
    };
    // Finds the t at which the curve's x equals the given time, then returns y there. Halving
    // needs x to grow with t, which holds while x1 and x2 lie in 0..1. 200 halvings are far more
    // than a double can resolve, so the search adds no error that matters. For (0.42, 0, 0.58, 1)
    // and x = 0.5, t settles at 0.5 and y is 0.375 + 0.125 = 0.5.
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (coord(mid, x1, x2) < x ? lo : hi) = mid;
    }
    return coord(0.5 * (lo + hi), y1, y2);
}

// The point at a fraction of the arc length of a 2D cubic, by dense sampling.
Vec2T<double> referenceArcPoint(Vec2T<double> p0, Vec2T<double> p1, Vec2T<double> p2,
                                Vec2T<double> p3, double fraction) {
    // acc[i] is the length of the chords from the start up to sample i, so acc[n] stands for the
    // whole curve. The many samples keep the chord sum much closer to the true length than the
    // 0.05 its caller allows.
    const int n = 200000;
    std::vector<Vec2T<double>> pts(n + 1);
    std::vector<double> acc(n + 1, 0.0);
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double mt = 1.0 - t;
        pts[i] =
            p0 * (mt * mt * mt) + p1 * (3 * mt * mt * t) + p2 * (3 * mt * t * t) + p3 * (t * t * t);
        if (i > 0) acc[i] = acc[i - 1] + pts[i].distance(pts[i - 1]);
    }
    const double target = acc[n] * fraction;
    // Starting at 1 keeps acc[i - 1] in range, and stopping at n keeps acc[i] in range when
    // rounding leaves the target at the very end. For fraction 0 the loop does not move, w is 0
    // and the result is p0.
    int i = 1;
    while (i < n && acc[i] < target) ++i;
    // Places the point between the two samples around the target length. The samples must not
    // coincide: a curve of no length would give 0 / 0 here.
    const double w = (target - acc[i - 1]) / (acc[i] - acc[i - 1]);
    return pts[i - 1] + (pts[i] - pts[i - 1]) * w;
}

}  // namespace

// Outside the keys the nearest key's value holds: -10 ms gives 0 and 5000 ms gives 100. Just
// inside, 1 ms of 1000 gives 0.1 and 999 ms gives 99.9, so neither end snaps early.
TEST(KeyframeStream, LinearSegmentAndItsEnds) {
    auto stream = rampStream(kInterpolatorLinear);
    struct Case {
        int64_t ms;
        double expected;
    } cases[] = {{-10, 0},    {-1, 0},     {0, 0},      {1, 0.1},   {500, 50},
                 {999, 99.9}, {1000, 100}, {1001, 100}, {5000, 100}};
    for (const Case& c : cases) EXPECT_NEAR(valueAt(*stream, c.ms), c.expected, 1e-4) << c.ms;
    EXPECT_TRUE(stream->hasAnimation());
    EXPECT_EQ(stream->keyframeSize(), 2);
}

// The first key's value lasts up to the last millisecond before the next key, and the switch falls
// exactly on that key. The comparisons are exact because a held value is not computed from a
// ratio.
TEST(KeyframeStream, HoldSegmentJumpsAtTheNextKey) {
    auto stream = rampStream(kInterpolatorHold);
    EXPECT_EQ(valueAt(*stream, 0), 0.0);
    EXPECT_EQ(valueAt(*stream, 999), 0.0);
    EXPECT_EQ(valueAt(*stream, 1000), 100.0);

    // The ratio query sees the plain fraction in a hold segment.
    std::shared_ptr<PropertyValue> from;
    // Both pointers are filled by the ratio query with the values of the keys on either side of
    // the asked time, here 0 and 100.
    std::shared_ptr<PropertyValue> to;
    EXPECT_FLOAT_EQ(stream->interpolatorRatio(500, from, to), 0.5f);
    EXPECT_EQ(from->number(), 0.0);
    EXPECT_EQ(to->number(), 100.0);
}

TEST(KeyframeStream, EveryEasingKindDrivesTheSegment) {
    // Walks the kinds as consecutive integers, so it covers whatever lies between these two
    // enumerators. A kind added outside that range is not tested here.
    for (int kind = kInterpolatorQuadraticEaseIn; kind <= kInterpolatorBounceInOut; ++kind) {
        auto stream = rampStream(kind);
        auto easing = ProgressInterpolator::create(kind);
        for (int64_t ms : {100, 250, 500, 750, 999}) {
            // The fraction is formed in single precision on purpose. The 1e-9 tolerance below
            // demands the same float ratio from the stream: near 0.5 one float step is about 6e-8,
            // which becomes 6e-6 once multiplied by 100 and would already fail.
            const float r = easing->interpolate(static_cast<float>(ms) / 1000.0f);
            EXPECT_NEAR(valueAt(*stream, ms), 100.0 * r, 1e-9)
                << ProgressInterpolator::typeName(kind) << " at " << ms;
        }
        // At the keys (single-precision curves may miss 0 by a rounding step, as BackEaseOut does).
        EXPECT_NEAR(valueAt(*stream, 0), 0.0, 1e-4) << kind;
        // Exact, unlike the start: at the last key the result must be the key's own value,
        // whatever rounding the curve would bring at 1.
        EXPECT_EQ(valueAt(*stream, 1000), 100.0) << kind;
    }
}

// For these kinds both the value and the ratio query must fall back to the plain elapsed fraction:
// 250 of 1000 ms is 0.25, so the value is 25.
TEST(KeyframeStream, UnknownKindEvaluatesAsLinear) {
    for (int kind : {33, 99, -4}) {
        auto stream = rampStream(kind);
        EXPECT_NEAR(valueAt(*stream, 250), 25.0, 1e-4) << kind;
        std::shared_ptr<PropertyValue> from;
        std::shared_ptr<PropertyValue> to;
        EXPECT_FLOAT_EQ(stream->interpolatorRatio(250, from, to), 0.25f);
    }
}

// A segment's timing curve takes its first handle from the start key's out side and its second
// from the end key's in side. A key that is not Bezier contributes (0, 0), even on the end side,
// where (1, 1) might be expected.
TEST(KeyframeStream, BezierSegmentsUseTheKeysHandles) {
    struct Case {
        int firstKind;
        Vec2T<float> firstOut;
        int secondKind;
        Vec2T<float> secondIn;
        // The timing curve the segment should follow.
        double x1, y1, x2, y2;
    } cases[] = {
        // Both Bezier: P1 = first key's out handle, P2 = second key's in handle.
        {kInterpolatorBezier,
         {0.42f, 0.0f},
         kInterpolatorBezier,
         {0.58f, 1.0f},
         0.42,
         0.0,
         0.58,
         1.0},
        // Linear then Bezier: P1 = (0, 0), P2 = the Bezier key's in handle.
        {kInterpolatorLinear,
         {0.9f, 0.9f},
         kInterpolatorBezier,
         {0.667f, 1.0f},
         0.0,
         0.0,
         0.667,
         1.0},
        // Bezier then linear: P1 = the first key's out handle, P2 = (0, 0).
        {kInterpolatorBezier, {0.3f, 0.8f}, kInterpolatorLinear, {0.5f, 0.5f}, 0.3, 0.8, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        auto stream = std::make_shared<KeyframeStream>("ease", "Ease", PropertyValue::kNumber);
        if (c.firstKind == kInterpolatorBezier) {
            // The handles are passed in first, out second. The in handle (0.1, 0.1) belongs to no
            // segment, as nothing precedes this key; it is there so that mixing up the two sides
            // would change the result.
            stream->addKeyframe(0, number(0.0), Vec2T<float>(0.1f, 0.1f), c.firstOut);
        } else {
            stream->addKeyframe(0, number(0.0), c.firstKind);
        }
        if (c.secondKind == kInterpolatorBezier) {
            // Here the out handle (0.2, 0.2) is the decoy: no segment follows the last key, so
            // only secondIn may shape the curve.
            stream->addKeyframe(1000, number(100.0), c.secondIn, Vec2T<float>(0.2f, 0.2f));
        } else {
            stream->addKeyframe(1000, number(100.0), c.secondKind);
        }
        for (int64_t ms : {1, 200, 500, 800, 999}) {
            // The values run from 0 to 100, so 1e-3 allows the eased ratio to be off by 1e-5. The
            // sample times include 1 and 999 ms, next to the ends, where a solver for t is most
            // easily off.
            EXPECT_NEAR(valueAt(*stream, ms),
                        100.0 * referenceEase(c.x1, c.y1, c.x2, c.y2, ms / 1000.0), 1e-3)
                << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " at " << ms;
        }
    }
    // The classic ease: 0.5 at the midpoint, about 0.082 at a fifth.
    auto ease = std::make_shared<KeyframeStream>("ease", "Ease", PropertyValue::kNumber);
    // At 200 ms the curve's x reaches 0.2 at t of about 0.1756, and y there is 3t² - 2t³, about
    // 0.082. At 500 ms symmetry puts t at 0.5 and y at 0.5.
    ease->addKeyframe(0, number(0.0), Vec2T<float>(), Vec2T<float>(0.42f, 0.0f));
    ease->addKeyframe(1000, number(1.0), Vec2T<float>(0.58f, 1.0f), Vec2T<float>());
    EXPECT_NEAR(valueAt(*ease, 500), 0.5, 1e-6);
    EXPECT_NEAR(valueAt(*ease, 200), 0.082, 0.001);
}

// On a motion path the ratio is a share of the path's length, not the cubic's own parameter, so
// equal times cover equal distances. The reference measures that length separately by sampling.
TEST(KeyframeStream, SpatialMotionPathMovesAlongArcLength) {
    auto stream = std::make_shared<KeyframeStream>("pos", "Position", PropertyValue::kSpatial2D);
    const Vec3T<float> up(0.0f, 50.0f, 0.0f);
    // Spatial tangents are offsets from their key's position. Used as the out tangent at (0, 0)
    // and the in tangent at (100, 0), up gives the control points (0, 50) and (100, 50) passed to
    // the reference below.
    stream->addKeyframeForSpatial(0, PropertyValue(Vec2T<float>(0.0f, 0.0f), true), {}, {}, {}, up);
    stream->addKeyframe(1000, PropertyValue(Vec2T<float>(100.0f, 0.0f), true), kInterpolatorLinear);
    stream->setKeyframeSpatialTangent(1000, up, {});
    // A linear first key would give a linear ratio; make it so.
    stream->setKeyframeInterpolator(0, kInterpolatorLinear);

    for (int64_t ms : {0, 100, 250, 500, 750, 999}) {
        auto value = stream->progress(ms);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type(), PropertyValue::kSpatial2D);
        const Vec2T<double> expected =
            referenceArcPoint({0, 0}, {0, 50}, {100, 50}, {100, 0}, ms / 1000.0);
        EXPECT_NEAR(value->vec2().x, expected.x, 0.05) << ms;
        EXPECT_NEAR(value->vec2().y, expected.y, 0.05) << ms;
    }
    EXPECT_NEAR(stream->progress(500)->vec2().x, 50.0f, 1e-3);  // symmetric curve
    EXPECT_EQ(stream->progress(1000)->vec2().x, 100.0f);

    // Zero tangents on both sides: the straight interpolation.
    auto straight = std::make_shared<KeyframeStream>("pos", "Position", PropertyValue::kSpatial2D);
    // The ease handles are zero as well, which leaves the timing linear: with both at (0, 0), x
    // and y are each t cubed and so equal. At 250 ms y is a quarter of 20, which is 5.
    straight->addKeyframeForSpatial(0, PropertyValue(Vec2T<float>(0.0f, 0.0f), true), {}, {}, {},
                                    {});
    straight->addKeyframeForSpatial(1000, PropertyValue(Vec2T<float>(10.0f, 20.0f), true), {}, {},
                                    {}, {});
    EXPECT_NEAR(straight->progress(250)->vec2().y, 5.0f, 1e-5);
}

TEST(KeyframeStream, SpatialPathIn3DKeepsDepth) {
    auto stream = std::make_shared<KeyframeStream>("pos", "Position", PropertyValue::kSpatial3D);
    stream->addKeyframe(0, PropertyValue(Vec3T<float>(0.0f, 0.0f, 0.0f), true),
                        kInterpolatorLinear);
    stream->addKeyframe(1000, PropertyValue(Vec3T<float>(0.0f, 0.0f, 100.0f), true),
                        kInterpolatorLinear);
    // Added to their keys, the tangents give the control points (40, 0, 0) and (40, 0, 100). The
    // path bows out in x while z runs from 0 to 100, and by symmetry half the length is the
    // cubic's midpoint, where z is 50. Losing the third coordinate would show in both checks.
    stream->setKeyframeSpatialTangent(0, {}, Vec3T<float>(40.0f, 0.0f, 0.0f));
    stream->setKeyframeSpatialTangent(1000, Vec3T<float>(40.0f, 0.0f, 0.0f), {});
    auto middle = stream->progress(500);
    EXPECT_EQ(middle->type(), PropertyValue::kSpatial3D);
    EXPECT_NEAR(middle->vec3().z, 50.0f, 1e-3);
    EXPECT_NEAR(middle->vec3().x, 30.0f, 0.01);  // 0.75 * 40 at the cubic's midpoint
}

TEST(KeyframeStream, SteadyPlaybackReusesCachedCurves) {
    auto bezier = std::make_shared<KeyframeStream>("ease", "Ease", PropertyValue::kNumber);
    bezier->addKeyframe(0, number(0.0), Vec2T<float>(), Vec2T<float>(0.42f, 0.0f));
    bezier->addKeyframe(1000, number(1.0), Vec2T<float>(0.58f, 1.0f), Vec2T<float>());
    auto spatial = std::make_shared<KeyframeStream>("pos", "Position", PropertyValue::kSpatial2D);
    spatial->addKeyframe(0, PropertyValue(Vec2T<float>(0.0f, 0.0f), true), kInterpolatorLinear);
    spatial->addKeyframe(1000, PropertyValue(Vec2T<float>(100.0f, 0.0f), true),
                         kInterpolatorLinear);
    spatial->setKeyframeSpatialTangent(0, {}, Vec3T<float>(0.0f, 50.0f, 0.0f));
    spatial->setKeyframeSpatialTangent(1000, Vec3T<float>(0.0f, 50.0f, 0.0f), {});

    // Taken before any playback, so that the first build of each curve is counted. Each stream has
    // one segment and needs one kind of curve: the number stream a timing spline, the linear
    // spatial stream a path. One build of each is therefore all that 63 evaluations may cost.
    const uint64_t splines = KeyframeData::keySplineBuildCount();
    const uint64_t paths = KeyframeData::curvePathBuildCount();
    for (int64_t ms = 0; ms < 1000; ms += 16) {
        bezier->progress(ms);
        spatial->progress(ms);
    }
    EXPECT_EQ(KeyframeData::keySplineBuildCount() - splines, 1u);
    EXPECT_EQ(KeyframeData::curvePathBuildCount() - paths, 1u);

    // A changed value or handle rebuilds once, then playback reuses it again.
    spatial->setKeyframeValue(1000, PropertyValue(Vec2T<float>(200.0f, 0.0f), true));
    // The edit is made on the end key, yet it changes the curve of the segment that starts at 0. A
    // cache that watched only its own start key would keep the old spline, and the count would
    // stay at 1.
    bezier->setKeyframeInterpolator(1000, Vec2T<float>(0.3f, 1.0f), Vec2T<float>());
    for (int64_t ms = 0; ms < 1000; ms += 16) {
        bezier->progress(ms);
        spatial->progress(ms);
    }
    EXPECT_EQ(KeyframeData::keySplineBuildCount() - splines, 2u);
    EXPECT_EQ(KeyframeData::curvePathBuildCount() - paths, 2u);
}

// The seeking stream keeps its state from one time to the next, while each expected value comes
// from a stream built anew. Exact equality shows that nothing left from an earlier segment, such
// as a position or a cached curve, leaks into a later result.
TEST(KeyframeStream, OutOfOrderSeeksMatchFreshEvaluation) {
    auto build = [] {
        auto stream =
            std::make_shared<KeyframeStream>("pos", "Position", PropertyValue::kSpatial2D);
        for (int i = 0; i < 4; ++i) {
            const float x = static_cast<float>(i * 100);
            stream->addKeyframeForSpatial(
                i * 1000, PropertyValue(Vec2T<float>(x, (i % 2) * 50.0f), true),
                Vec2T<float>(0.6f, 0.9f), Vec2T<float>(0.3f, 0.1f),
                Vec3T<float>(-20.0f, 10.0f, 0.0f), Vec3T<float>(20.0f, -10.0f, 0.0f));
        }
        return stream;
    };
    auto seeking = build();
    // The order jumps between the three segments in both directions and touches the keys
    // themselves and their neighbours at 1 ms, where picking the wrong segment would be easiest.
    for (int64_t ms : {3000, 0, 1500, 2999, 1, 2500, 1000, 999, 2001}) {
        auto expected = build()->progress(ms);
        auto got = seeking->progress(ms);
        EXPECT_EQ(got->vec2().x, expected->vec2().x) << ms;
        EXPECT_EQ(got->vec2().y, expected->vec2().y) << ms;
    }
}

// Without keys the default is what gets evaluated, and until one is set it carries no data and
// reads as 0. The result must be a separate object, so a caller that changes it does not change
// the stream's default.
TEST(KeyframeStream, NoKeysAndSingleKey) {
    KeyframeStream unset("x", "X", PropertyValue::kNumber);
    auto value = unset.progress(100);
    EXPECT_EQ(value->type(), PropertyValue::kNoData);
    EXPECT_EQ(value->number(), 0.0);
    EXPECT_NE(value, unset.defaultValue());  // a copy of the default

    auto stream = std::make_shared<KeyframeStream>("x", "X", PropertyValue::kNumber);
    stream->addKeyframe(500, number(7.0), kInterpolatorLinear);
    EXPECT_FALSE(stream->hasAnimation());
    // With a single key there is nothing to interpolate, and the key's own shared value comes back
    // for times before, on and after it. The comparison is of pointers, not contents: changing the
    // result would change the key.
    auto key = stream->keyframes().at(500)->value();
    for (int64_t ms : {-100, 500, 100000}) EXPECT_EQ(stream->progress(ms), key);

    // Text and string streams start with an empty payload rather than none, so a reader can follow
    // the pointer before any default or key is set.
    KeyframeStream text("t", "Text", PropertyValue::kTextDocument);
    ASSERT_NE(text.defaultValue()->payload<TextDocument>(), nullptr);
    EXPECT_EQ(*text.defaultValue()->payload<TextDocument>(), TextDocument());
    KeyframeStream string("s", "S", PropertyValue::kString);
    ASSERT_NE(string.defaultValue()->string(), nullptr);
    EXPECT_EQ(*string.defaultValue()->string(), "");
}

TEST(KeyframeStream, LoadValueForTimeForms) {
    auto numbers = rampStream(kInterpolatorLinear);
    int menu = 0;
    numbers->setKeyframeValue(0, number(3.0));
    numbers->setKeyframeValue(1000, number(3.0));
    // With the flag set, an integer field gets the value less one: 3 becomes 2. The return value
    // tells whether the field changed, so the second call is false. Without the flag the plain 3
    // is stored, which differs from 2 and counts as a change.
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(numbers, 0, menu, true));
    EXPECT_EQ(menu, 2);
    EXPECT_FALSE(KeyframeStream::LoadValueForTime(numbers, 10, menu, true));
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(numbers, 10, menu, false));
    EXPECT_EQ(menu, 3);

    auto ramp = rampStream(kInterpolatorLinear);
    float factor = 0.0f;
    // For a float field the same flag divides by 100 instead: 50 at 500 ms becomes 0.5. Without it
    // the value is stored as it is, as the double below shows with 25.
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(ramp, 500, factor, true));
    EXPECT_FLOAT_EQ(factor, 0.5f);
    EXPECT_FALSE(KeyframeStream::LoadValueForTime(ramp, 500, factor, true));
    double exact = 0.0;
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(ramp, 250, exact, false));
    EXPECT_NEAR(exact, 25.0, 1e-5);
    bool on = true;
    // A bool is true for a value other than 0: the ramp gives 0 at 0 ms, and the 0.1 at 1 ms is
    // already enough to turn it on.
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(ramp, 0, on));
    EXPECT_FALSE(on);
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(ramp, 1, on));
    EXPECT_TRUE(on);

    auto vectors = std::make_shared<KeyframeStream>("v", "V", PropertyValue::kVector2D);
    vectors->addKeyframe(0, PropertyValue(Vec2T<float>(1.0f, 5.0f), false), kInterpolatorLinear);
    vectors->addKeyframe(100, PropertyValue(Vec2T<float>(3.0f, 5.0f), false), kInterpolatorLinear);
    Vec2T<float> v2;
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(vectors, 50, v2));
    EXPECT_EQ(v2, Vec2T<float>(2.0f, 5.0f));
    EXPECT_FALSE(KeyframeStream::LoadValueForTime(vectors, 50, v2));

    auto points = std::make_shared<KeyframeStream>("p", "P", PropertyValue::kVector3D);
    points->setDefaultValue(PropertyValue(Vec3T<float>(1.0f, 2.0f, 3.0f), false));
    Vec3T<float> v3(1.0f, 2.0f, 3.0000005f);
    EXPECT_FALSE(KeyframeStream::LoadValueForTime(points, 0, v3));  // within 1e-6
    // The field started at 3.0000005 and now holds exactly 3: a difference within the tolerance is
    // reported as no change, but the stream's value is still written.
    EXPECT_EQ(v3.z, 3.0f);

    auto colors = std::make_shared<KeyframeStream>("c", "C", PropertyValue::kColor);
    colors->setDefaultValue(PropertyValue(ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f)));
    ColorT<float> color;
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(colors, 0, color));
    EXPECT_EQ(color.g, 0.0f);
    EXPECT_FALSE(KeyframeStream::LoadValueForTime(colors, 0, color));

    auto strings = std::make_shared<KeyframeStream>("s", "S", PropertyValue::kString);
    strings->addKeyframe(0, PropertyValue("a"), kInterpolatorHold);
    strings->addKeyframe(100, PropertyValue("b"), kInterpolatorHold);
    std::string text;
    // The change report follows the stored text, not the time: 99 ms and 50 ms lie in the same
    // held segment, so the second load returns false, while the key at 100 ms brings a new text.
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(strings, 99, text));
    EXPECT_EQ(text, "a");
    EXPECT_FALSE(KeyframeStream::LoadValueForTime(strings, 50, text));
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(strings, 100, text));
    EXPECT_EQ(text, "b");

    PLPathData square;
    square.moveTo({0, 0});
    square.lineTo({10, 0});
    auto paths = std::make_shared<KeyframeStream>("path", "Path", PropertyValue::kPath);
    paths->setDefaultValue(PropertyValue(square));
    PLPathData path;
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(paths, 0, path));
    EXPECT_EQ(path, square);
    EXPECT_FALSE(KeyframeStream::LoadValueForTime(paths, 0, path));

    // No stream, or a segment that yields no value: the field is left alone.
    float untouched = 4.0f;
    EXPECT_FALSE(KeyframeStream::LoadValueForTime(nullptr, 0, untouched, false));
    // A custom function takes the place of the stream's own interpolation, and its null result
    // passes through progress. Loading must then report no change and keep the field's 4, just as
    // it does without a stream.
    ramp->setInterpolatorFunc([](const auto&, const auto&, float) { return nullptr; });
    EXPECT_EQ(ramp->progress(500), nullptr);
    EXPECT_FALSE(KeyframeStream::LoadValueForTime(ramp, 500, untouched, false));
    EXPECT_EQ(untouched, 4.0f);
}

TEST(KeyframeStream, ValuesOfAnotherCodeAreRefused) {
    auto stream = rampStream(kInterpolatorLinear);
    // The level is changed so that the refusal's message is printed, and set to 3 afterwards for
    // the tests that follow. The capture is ended before the checks, so that their own failure
    // output is not swallowed.
    setLoggerLevel(2);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(
        stream->addKeyframe(500, PropertyValue(Vec2T<float>(), false), kInterpolatorLinear));
    const std::string log = testing::internal::GetCapturedStdout();
    setLoggerLevel(3);
    EXPECT_NE(log.find("Keyframe value type does not match\xEF\xBC\x8Cmatch name:ramp"),
              std::string::npos);

    EXPECT_FALSE(stream->setDefaultValue(PropertyValue("text")));
    EXPECT_FALSE(stream->setMinValue(PropertyValue(true) + PropertyValue(Vec2T<float>(), true)));
    EXPECT_FALSE(stream->setKeyframesDifference(PropertyValue(ColorT<float>())));
    // A key's value can only be replaced by one of the stream's code: the segment stays
    // evaluable.
    EXPECT_FALSE(stream->setKeyframeValue(1000, PropertyValue(ColorT<float>())));
    EXPECT_FALSE(stream->setKeyframeValue(1000, PropertyValue("100")));
    // Refused calls must leave no trace: there is still no key at 500, and the middle of the ramp
    // is still 50.
    EXPECT_EQ(stream->keyframeSize(), 2);
    EXPECT_NEAR(valueAt(*stream, 500), 50.0, 1e-4);
}

TEST(KeyframeStream, KeyEdits) {
    auto stream = std::make_shared<KeyframeStream>("x", "X", PropertyValue::kNumber);
    stream->addKeyframe(100, number(1.0), kInterpolatorLinear);
    stream->addKeyframe(200, number(2.0), kInterpolatorLinear);
    stream->addKeyframe(300, number(3.0), kInterpolatorLinear);

    // Moving a key to its own time succeeds without effect, and moving from a time without a key
    // fails. Moving onto an occupied time overwrites: of the keys at 100, 200 and 300 two remain,
    // and the one at 200 now holds 1, the moved value.
    EXPECT_TRUE(stream->setKeyFrameTime(100, 100));
    EXPECT_FALSE(stream->setKeyFrameTime(150, 400));
    EXPECT_TRUE(stream->setKeyFrameTime(100, 200));  // replaces the key at 200
    EXPECT_EQ(stream->keyframeSize(), 2);
    EXPECT_EQ(stream->keyframes().at(200)->value()->number(), 1.0);

    // Clears the change mark first, so that what follows can be told apart: removing at a time
    // without a key is not a change, removing a real key is.
    stream->handleChanged();
    stream->removeKeyframe(250);
    EXPECT_FALSE(stream->stateChanged());
    stream->removeKeyframe(300);
    EXPECT_TRUE(stream->stateChanged());

    EXPECT_FALSE(stream->setKeyframeInterpolator(999, kInterpolatorHold));
    EXPECT_FALSE(stream->setKeyframeSpatialTangent(999, {}, {}));
    EXPECT_FALSE(stream->setKeyframeValue(999, number(0.0)));

    // Leaving the Bezier kind drops the handles.
    stream->setKeyframeInterpolator(200, Vec2T<float>(0.1f, 0.2f), Vec2T<float>(0.3f, 0.4f));
    // The map hands out the key object itself, so this pointer sees the later edits made through
    // the stream. That is how the dropped handles are checked without fetching the key again.
    auto key = stream->keyframes().at(200);
    EXPECT_EQ(key->interpolatorType(), kInterpolatorBezier);
    EXPECT_EQ(key->easeCureOutTangent(), Vec2T<float>(0.3f, 0.4f));
    stream->setKeyframeInterpolator(200, kInterpolatorLinear);
    EXPECT_FALSE(key->hasEaseTangents());
    EXPECT_EQ(key->easeCureInTangent(), Vec2T<float>());
    key->setEaseCureInTangent(Vec2T<float>(1.0f, 1.0f));  // no record: unchanged
    EXPECT_FALSE(key->hasEaseTangents());

    stream->addKeyframe(400, number(10.0), kInterpolatorLinear);
    // The difference is added to each key's value. The keys left by now are 200 with 1 and 400
    // with 10, which become 6 and 15.
    EXPECT_TRUE(stream->setKeyframesDifference(number(5.0)));
    EXPECT_EQ(stream->keyframes().at(200)->value()->number(), 6.0);
    EXPECT_EQ(stream->keyframes().at(400)->value()->number(), 15.0);

    stream->clearKeyframes();
    EXPECT_EQ(stream->keyframeSize(), 0);
}

TEST(KeyframeStream, CopiesAndChangeTracking) {
    auto stream = rampStream(kInterpolatorLinear);
    stream->setHoldOnly(true);
    stream->setInterpolatorFunc([](const auto& a, const auto&, float) { return a; });
    stream->setMinValue(number(-1.0));

    // Copying takes the keys and limits but not the hold flag or the interpolation function. Had
    // the function come along, it would return the start value, and 500 ms would give 0 instead of
    // 50.
    KeyframeStream copy(*stream);
    EXPECT_FALSE(copy.holdOnly());
    EXPECT_NEAR(copy.progress(500)->number(), 50.0, 1e-4);  // no function: plain interpolation
    EXPECT_EQ(copy.minValue()->number(), -1.0);
    EXPECT_NE(copy.keyframes().at(0), stream->keyframes().at(0));  // keys are deep copies
    EXPECT_NE(copy.keyframes().at(0)->id(), stream->keyframes().at(0)->id());
    EXPECT_TRUE(copy.stateChanged());

    // Assignment keeps the target's own flag and function.
    KeyframeStream target("t", "T", PropertyValue::kNumber);
    target.setHoldOnly(true);
    target = copy;
    EXPECT_TRUE(target.holdOnly());
    EXPECT_EQ(target.keyframeSize(), 2);

    stream->handleChanged();
    EXPECT_FALSE(stream->stateChanged());
    // This edit does not pass through the stream, so the stream can only notice it by asking its
    // keys. In turn, handleChanged must clear the keys' marks along with its own, or the stream
    // would report a change for good.
    stream->keyframes().at(1000)->setValue(number(3.0));  // a key edited through the shared map
    EXPECT_TRUE(stream->stateChanged());
    stream->handleChanged();
    EXPECT_FALSE(stream->keyframes().at(1000)->stateChanged());
}

namespace {
// Same code and the same payload bit for bit (the plain codes compared through their accessors).
void expectSameValue(const PropertyValue& expected, const PropertyValue& actual, int64_t ms) {
    // A differing type ends only this helper, not the calling test. After that each accessor is
    // read whatever the type is, so those that do not fit the type must also agree between the two
    // values.
    ASSERT_EQ(expected.type(), actual.type()) << "at " << ms;
    EXPECT_EQ(expected.number(), actual.number()) << "at " << ms;
    EXPECT_EQ(expected.integer(), actual.integer()) << "at " << ms;
    EXPECT_EQ(expected.vec3().x, actual.vec3().x) << "at " << ms;
    EXPECT_EQ(expected.vec3().y, actual.vec3().y) << "at " << ms;
    EXPECT_EQ(expected.vec3().z, actual.vec3().z) << "at " << ms;
    EXPECT_EQ(expected.vec2().x, actual.vec2().x) << "at " << ms;
    EXPECT_EQ(expected.vec2().y, actual.vec2().y) << "at " << ms;
    // Compared channel by channel with ==, so that no tolerance can hide a difference between the
    // two evaluation paths.
    const ColorT<float> a = expected.color();
    const ColorT<float> b = actual.color();
    EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << "at " << ms;
}

// Forward playback, a backward sweep and scattered seeks, including times outside the keys and
// exactly on them: valueAt gives what progress gives.
void expectValueAtMatchesProgress(KeyframeStream& stream) {
    // The sweeps go past both ends of the keys, which span 0 to 3000 at first. Their steps of 17
    // and 23 ms are small against a segment, so each is sampled many times and then left for its
    // neighbour, forwards and backwards; the list after them jumps.
    std::vector<int64_t> times;
    for (int64_t ms = -50; ms <= 3100; ms += 17) times.push_back(ms);
    for (int64_t ms = 3100; ms >= -50; ms -= 23) times.push_back(ms);
    for (int64_t ms : {0, 1000, 2000, 3000, 2999, 1, 1500, 500, 2500, 999, 2001}) {
        times.push_back(ms);
    }
    for (int64_t ms : times) {
        auto expected = stream.progress(ms);
        // Starts as a string, a type none of the tested streams has. If valueAt failed to replace
        // the type or the payload, the comparison would show it.
        PropertyValue actual(std::string("stale"));
        ASSERT_EQ(expected != nullptr, stream.valueAt(ms, actual)) << "at " << ms;
        if (expected) expectSameValue(*expected, actual, ms);
    }
}
}  // namespace

TEST(KeyframeStream, ValueAtMatchesProgressForEveryPlainCode) {
    const std::vector<int> kinds = {kInterpolatorLinear, kInterpolatorHold, kInterpolatorBezier};
    std::vector<std::shared_ptr<KeyframeStream>> streams;

    // This local hides the helper number() for the rest of the test, which is why the values below
    // are built with the full constructor.
    auto number = std::make_shared<KeyframeStream>("n", "N", PropertyValue::kNumber);
    auto vector = std::make_shared<KeyframeStream>("v", "V", PropertyValue::kVector3D);
    auto color = std::make_shared<KeyframeStream>("c", "C", PropertyValue::kColor);
    auto layer = std::make_shared<KeyframeStream>("l", "L", PropertyValue::kLayerId);
    auto spatial2 = std::make_shared<KeyframeStream>("p", "P", PropertyValue::kSpatial2D);
    auto spatial3 = std::make_shared<KeyframeStream>("q", "Q", PropertyValue::kSpatial3D);
    for (int i = 0; i < 4; ++i) {
        const int64_t ms = i * 1000;
        // Gives 0, 101, 2 and 103, so the values rise and fall in turn and neighbouring segments
        // differ in direction and size.
        const float f = static_cast<float>((i % 2) * 100 + i);
        const int kind = kinds[static_cast<size_t>(i) % kinds.size()];
        number->addKeyframe(ms, PropertyValue(static_cast<double>(f), PropertyValue::kNumber),
                            kind);
        // Handles with y of -0.4 and 1.4 push the eased ratio slightly below 0 and above 1, so
        // both evaluation paths must treat values outside the keys' range alike. The colour's
        // handles do the same, more strongly.
        vector->addKeyframe(ms, PropertyValue(Vec3T<float>(f, 5.0f, -f), false),
                            Vec2T<float>(0.3f, 1.4f), Vec2T<float>(0.7f, -0.4f));
        color->addKeyframe(ms, PropertyValue(ColorT<float>(f / 200.0f, 0.5f, 1.0f, 1.0f)),
                           Vec2T<float>(0.2f, 1.6f), Vec2T<float>(0.8f, -0.6f));
        layer->addKeyframe(ms, PropertyValue(static_cast<int64_t>(i + 1), PropertyValue::kLayerId),
                           kInterpolatorLinear);
        spatial2->addKeyframeForSpatial(ms, PropertyValue(Vec2T<float>(f, 2.0f * f), true),
                                        Vec2T<float>(0.6f, 1.0f), Vec2T<float>(0.4f, 0.0f),
                                        Vec3T<float>(-30.0f, 40.0f, 0.0f),
                                        Vec3T<float>(30.0f, -40.0f, 0.0f));
        spatial3->addKeyframeForSpatial(ms, PropertyValue(Vec3T<float>(f, 1.0f, -f), true),
                                        Vec2T<float>(0.6f, 1.0f), Vec2T<float>(0.4f, 0.0f),
                                        Vec3T<float>(-30.0f, 40.0f, 10.0f),
                                        Vec3T<float>(30.0f, -40.0f, -10.0f));
    }
    for (const auto& stream : {number, vector, color, layer, spatial2, spatial3}) {
        SCOPED_TRACE(stream->matchName());
        expectValueAtMatchesProgress(*stream);
        // Key edits reach the flat array: a key inside a segment, a removed key, a moved key.
        stream->addKeyframe(1500, *stream->progress(1200), kInterpolatorLinear);
        expectValueAtMatchesProgress(*stream);
        stream->removeKeyframe(1000);
        expectValueAtMatchesProgress(*stream);
        ASSERT_TRUE(stream->setKeyFrameTime(3000, 3100));
        expectValueAtMatchesProgress(*stream);
        // With no keys left both paths must fall back to the default value, which also shows that
        // nothing of the former segments is still in use.
        stream->clearKeyframes();
        expectValueAtMatchesProgress(*stream);
    }
}

// Playback stays in one segment while its keys are edited in place (no key added, removed or
// moved): each evaluation reflects the edit at once.
TEST(KeyframeStream, ValueAtFollowsEditsOfTheSegmentItPlays) {
    KeyframeStream stream("p", "P", PropertyValue::kSpatial2D);
    stream.addKeyframe(0, PropertyValue(Vec2T<float>(0.0f, 0.0f), true), kInterpolatorLinear);
    stream.addKeyframe(1000, PropertyValue(Vec2T<float>(100.0f, 50.0f), true), kInterpolatorLinear);
    int64_t ms = 300;
    // Each step moves 17 ms on, so the first one plays at 317 ms, and stays inside the one segment
    // from 0 to 1000. An edit therefore has to take effect without a change of segment to trigger
    // it. NAN as x skips the fixed numbers and leaves only the comparison with progress.
    const auto expectPlayed = [&](const char* step, float x, float y) {
        SCOPED_TRACE(step);
        ms += 17;
        PropertyValue value;
        ASSERT_TRUE(stream.valueAt(ms, value));
        expectSameValue(*stream.progress(ms), value, ms);
        if (!std::isnan(x)) {
            EXPECT_NEAR(value.vec2().x, x, 1e-3);
            EXPECT_NEAR(value.vec2().y, y, 1e-3);
        }
    };
    expectPlayed("linear", 31.7f, 15.85f);
    ASSERT_TRUE(stream.setKeyframeValue(1000, PropertyValue(Vec2T<float>(200.0f, 0.0f), true)));
    // Played at 334 ms: 0.334 of the new end value 200 is 66.8. A stale end value would give 33.4.
    expectPlayed("end value", 66.8f, 0.0f);
    ASSERT_TRUE(stream.setKeyframeInterpolator(0, kInterpolatorHold));
    expectPlayed("hold", 0.0f, 0.0f);
    ASSERT_TRUE(stream.setKeyframeInterpolator(0, kInterpolatorLinear));
    stream.setInterpolatorFunc(
        [](const std::shared_ptr<PropertyValue>&, const std::shared_ptr<PropertyValue>&, float) {
            return std::make_shared<PropertyValue>(Vec2T<float>(7.0f, 8.0f), true);
        });
    expectPlayed("interpolation function", 7.0f, 8.0f);
    stream.setInterpolatorFunc(nullptr);
    // Played at 385 ms: 0.385 of 200 is 77, so the stream's own interpolation is back once the
    // function is cleared.
    expectPlayed("function removed", 77.0f, 0.0f);
    ASSERT_TRUE(
        stream.setKeyframeInterpolator(1000, Vec2T<float>(0.9f, 0.0f), Vec2T<float>(0.1f, 1.0f)));
    expectPlayed("eased end", NAN, NAN);
    ASSERT_TRUE(
        stream.setKeyframeInterpolator(0, Vec2T<float>(0.5f, 0.5f), Vec2T<float>(0.8f, 0.0f)));
    expectPlayed("eased both", NAN, NAN);
    // The end key's handle is part of the start key's curve.
    ASSERT_TRUE(
        stream.setKeyframeInterpolator(1000, Vec2T<float>(0.2f, 1.0f), Vec2T<float>(0.1f, 1.0f)));
    expectPlayed("end handle moved", NAN, NAN);
    ASSERT_TRUE(stream.setKeyframeInterpolator(0, kInterpolatorLinear));
    ASSERT_TRUE(stream.setKeyframeInterpolator(1000, kInterpolatorLinear));
    // A bow below the straight line: y leaves 0.
    ASSERT_TRUE(
        stream.setKeyframeSpatialTangent(0, Vec3T<float>(), Vec3T<float>(0.0f, 80.0f, 0.0f)));
    ASSERT_TRUE(
        stream.setKeyframeSpatialTangent(1000, Vec3T<float>(0.0f, 80.0f, 0.0f), Vec3T<float>()));
    expectPlayed("motion path", NAN, NAN);
    PropertyValue onPath;
    ASSERT_TRUE(stream.valueAt(ms, onPath));
    // The tangents raise both control points to y = 80, so the path climbs to 60 at its middle. At
    // 453 ms it is close to that, while the straight line would stay at 0.
    EXPECT_GT(onPath.vec2().y, 1.0f);
}

TEST(KeyframeStream, ValueAtLeavesTheTargetAloneWithoutValue) {
    // Keys of differing codes (set through a shared key) give no interpolated value.
    KeyframeStream stream("n", "N", PropertyValue::kNumber);
    stream.addKeyframe(0, PropertyValue(1.0, PropertyValue::kNumber), kInterpolatorLinear);
    stream.addKeyframe(1000, PropertyValue(2.0, PropertyValue::kNumber), kInterpolatorLinear);
    // Edits the key directly, because setKeyframeValue on the stream refuses a value of another
    // type. It is the way to get a segment whose ends cannot be blended.
    stream.keyframes().at(1000)->setValue(PropertyValue(Vec2T<float>(1.0f, 2.0f), false));
    PropertyValue target(7.0, PropertyValue::kNumber);
    EXPECT_EQ(stream.progress(500), nullptr);
    EXPECT_FALSE(stream.valueAt(500, target));
    EXPECT_EQ(target.number(), 7.0);
}

// The elapsed time and the span are differences of 64-bit times and can exceed the signed range.
// From the smallest to the largest time the span is 2^64 - 1; taken as a signed number it would
// wrap to -1 and ruin the fraction.
TEST(KeyframeStream, LinearFractionHoldsForSpansBeyondTheSignedRange) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t start;
        int64_t end;
        int64_t ms;
        double expected;  // 100 times the elapsed share of the segment
    };
    // The third-last span is counted as 2^64 with 2^62 elapsed, a quarter. The one after it is
    // 2^63 - 1, exactly the largest signed value. The last is 2^63, one too many, with 2^61
    // elapsed; its time is divided before it is multiplied because kMin * 3 would overflow.
    const Case cases[] = {
        {0, 4000, 1000, 25.0},         {-4000, 0, -1000, 75.0},
        {kMin, kMax, 0, 50.0},          // the span does not fit a signed 64-bit number
        {kMin, kMax, kMin / 2, 25.0},   // nor does this one
        {kMin / 2, kMax / 2, 0, 50.0},  // this one just does
        {kMin, 0, kMin / 4 * 3, 25.0},
    };
    for (const Case& c : cases) {
        KeyframeStream stream("n", "N", PropertyValue::kNumber);
        stream.addKeyframe(c.start, PropertyValue(0.0, PropertyValue::kNumber),
                           kInterpolatorLinear);
        stream.addKeyframe(c.end, PropertyValue(100.0, PropertyValue::kNumber),
                           kInterpolatorLinear);
        PropertyValue value;
        ASSERT_TRUE(stream.valueAt(c.ms, value)) << c.start << " " << c.end;
        EXPECT_NEAR(value.number(), c.expected, 1e-3) << c.start << " " << c.end;
    }
}
