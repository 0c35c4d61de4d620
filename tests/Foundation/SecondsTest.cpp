/*
 * Pins the numeric behaviour of the seconds helpers: conversion to and from frames and
 * milliseconds, tolerant and exact comparison, clamping and modulo. Many table rows sit on a
 * rounding or tolerance boundary, or one representable double beside it, so a changed constant or
 * a strict comparison made loose fails a row. The tests share no state; the two neighbour
 * functions in the unnamed namespace supply the boundary values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Render/Foundation/ZeSeconds.h"

using namespace Tolvane::Core;

namespace {

// Steps to the adjacent representable double, the smallest possible move, so a row can pin the
// exact side on which a boundary value falls.
double below(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }
double above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

}  // namespace

// Floor rule floor(s * fps + 0.001) and ceil rule ceil(s * fps - 0.001), probed on both sides of
// the thousandth-of-a-frame boundaries.
TEST(Seconds, FrameRounding) {
    struct Case {
        double seconds;
        double fps;
        bool roundUp;
        int64_t frame;
    };
    // The floor rule on row one: 0.57 * 100 is just under 57, adding 0.001 gives about 57.001, and
    // the floor is 57. The ceil rule on row two: 3.012 - 0.001 = 3.011 goes up to 4, while 3.0006
    // - 0.001 = 2.9996 goes up to 3. Negative times floor as well: -15 + 0.001 = -14.999 gives
    // -15, where truncation would give -14.
    const Case cases[] = {
        {0.57, 100.0, false, 57},  // 56.99999999999999 in double
        {0.1004, 30.0, true, 4},   // x = 3.012
        {0.10002, 30.0, true, 3},  // x = 3.0006, within a thousandth of frame 3
        {0.999, 1.0, false, 1},    // 0.999 + 0.001 reaches 1
        {below(0.999), 1.0, false, 0}, {above(0.999), 1.0, false, 1}, {2.999, 1.0, false, 3},
        {below(2.999), 1.0, false, 2}, {1.001, 1.0, true, 1},         {above(1.001), 1.0, true, 2},
        {3.001, 1.0, true, 3},         {above(3.001), 1.0, true, 4},  {0.0, 30.0, false, 0},
        {0.0, 30.0, true, 0},          {-0.5, 30.0, false, -15},      {1.0, 6000.0, false, 6000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZeSeconds2Frames(c.seconds, c.fps, c.roundUp), c.frame)
            << c.seconds << " s at " << c.fps << " fps, roundUp " << c.roundUp;
    }
    EXPECT_DOUBLE_EQ(ZeSecondsFromFrames(15, 30.0), 0.5);
}

// Nearest millisecond with halves away from zero, probed on both sides of the half.
TEST(Seconds, MillisecondsRoundHalfAwayFromZero) {
    struct Case {
        double seconds;
        int64_t ms;
    };
    // 0.0025 s is 2.5 ms and goes to 3, its negative to -3; one double nearer zero gives 2 and -2.
    // Half-to-even rounding would fail the first row, and adding 0.5 before a floor would fail the
    // third.
    const Case cases[] = {
        {0.0025, 3}, {below(0.0025), 2}, {-0.0025, -3}, {above(-0.0025), -2}, {0.0035, 4},
        {1.0, 1000}, {-1.0, -1000},      {0.0, 0},      {0.0004999, 0},       {123.4565, 123457},
    };
    for (const Case& c : cases) EXPECT_EQ(ZeSeconds2Milli(c.seconds), c.ms) << c.seconds;
    EXPECT_DOUBLE_EQ(ZeSecondsFromMilli(1500), 1.5);
    EXPECT_DOUBLE_EQ(ZeSecondsFromMilli(-1), -0.001);
}

// Unbounded ends and NaN saturate instead of overflowing the integer conversion.
TEST(Seconds, ConversionsOfNonFiniteTimesSaturate) {
    // The largest finite double, not infinity: times 1000 it exceeds both the int64_t and the
    // double range, so the result must be clamped before any integer conversion.
    const double big = std::numeric_limits<double>::max();
    EXPECT_EQ(ZeSeconds2Milli(big), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ZeSeconds2Milli(-big), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ZeSeconds2Milli(std::nan("")), 0);
    EXPECT_EQ(ZeSeconds2Frames(std::numeric_limits<double>::infinity(), 30.0, false),
              std::numeric_limits<int64_t>::max());
    // A NaN rate spoils the product just as a NaN time does, and both come out as 0.
    EXPECT_EQ(ZeSeconds2Frames(1.0, std::nan(""), true), 0);
    EXPECT_TRUE(ZeSecondsIsMax(big));
    EXPECT_TRUE(ZeSecondsIsMin(-big));
    // The "max" and "min" markers are the largest finite doubles, so infinity does not match them,
    // yet it still counts as a valid time. NaN is the invalid one here.
    EXPECT_FALSE(ZeSecondsIsMax(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(ZeSecondsIsValid(std::nan("")));
    EXPECT_TRUE(ZeSecondsIsValid(std::numeric_limits<double>::infinity()));
}

// The tolerance is 1e-6f widened to double (9.9999999747e-7), and "within" is strict.
TEST(Seconds, ToleranceIsTheWidenedSinglePrecisionConstant) {
    const double eps = static_cast<double>(1e-6f);
    EXPECT_EQ(kZeSecondsEpsilon, eps);
    // Exactly the tolerance is already not zero; one double less is, with either sign.
    EXPECT_FALSE(ZeSecondsIsZero(eps));
    EXPECT_TRUE(ZeSecondsIsZero(below(eps)));
    EXPECT_TRUE(ZeSecondsIsZero(-below(eps)));
    // Between the float and the double constant: outside the tolerance.
    EXPECT_FALSE(ZeSecondsEqual(0.0, 9.999999985e-7));
    // Passing false drops the tolerance, so even 1e-9 is not zero and 0.0 still is.
    EXPECT_FALSE(ZeSecondsIsZero(1e-9, false));
    EXPECT_TRUE(ZeSecondsIsZero(0.0, false));
}

TEST(Seconds, TolerantAndExactComparisons) {
    struct Case {
        double a, b;
        int compare;
        bool equal, greater, less, gequal, lequal;  // tolerant
        bool exactEqual, exactGreater, exactLess;   // exact
    };
    // In the first row the gap is 5e-7, below the tolerance: compare gives 0, the tolerant "equal"
    // and both "or equal" forms hold, and the strict forms do not. Exactly compared, a is still
    // greater. A gap of 2e-6 makes the tolerant and exact answers agree again.
    const Case cases[] = {
        {1.0000005, 1.0, 0, true, false, false, true, true, false, true, false},
        {1.0, 1.0000001, 0, true, false, false, true, true, false, false, true},
        {1.0, 2.0, -1, false, false, true, false, true, false, false, true},
        {2.0, 1.0, 1, false, true, false, true, false, false, true, false},
        {1.0, 1.0, 0, true, false, false, true, true, true, false, false},
        {1.0 + 2e-6, 1.0, 1, false, true, false, true, false, false, true, false},
        {1.0 - 2e-6, 1.0, -1, false, false, true, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(ZeSecondsCompare(c.a, c.b), c.compare);
        EXPECT_EQ(ZeSecondsEqual(c.a, c.b, true), c.equal);
        EXPECT_EQ(ZeSecondsGreaterThan(c.a, c.b, true), c.greater);
        EXPECT_EQ(ZeSecondsLessThan(c.a, c.b, true), c.less);
        EXPECT_EQ(ZeSecondsGEqualThan(c.a, c.b, true), c.gequal);
        EXPECT_EQ(ZeSecondsLEqualThan(c.a, c.b, true), c.lequal);
        EXPECT_EQ(ZeSecondsEqual(c.a, c.b, false), c.exactEqual);
        EXPECT_EQ(ZeSecondsGreaterThan(c.a, c.b, false), c.exactGreater);
        EXPECT_EQ(ZeSecondsLessThan(c.a, c.b, false), c.exactLess);
        // The exact "or equal" results are derived by negating the opposite strict one, which is
        // valid because no row holds NaN.
        EXPECT_EQ(ZeSecondsGEqualThan(c.a, c.b, false), !c.exactLess);
        EXPECT_EQ(ZeSecondsLEqualThan(c.a, c.b, false), !c.exactGreater);
    }
    // A double as third argument is the tolerance itself, where the loop above passed a bool to
    // choose between tolerant and exact. In doubles 1.1 - 1.0 comes out slightly above 0.1, so the
    // second check is outside.
    EXPECT_TRUE(ZeSecondsEqual(1.0, 1.05, 0.1));
    EXPECT_FALSE(ZeSecondsEqual(1.0, 1.1, 0.1));
    EXPECT_FALSE(ZeSecondsEqual(1.0, 1.0, 0.0));  // strict: nothing is within a zero tolerance
}

TEST(Seconds, MinMaxClampAndMod) {
    EXPECT_EQ(ZeSecondsGetMax(1.0, 2.0), 2.0);
    EXPECT_EQ(ZeSecondsGetMin(1.0, 2.0), 1.0);
    EXPECT_EQ(ZeSecondsClamp(-1.0, 0.0, 5.0), 0.0);
    EXPECT_EQ(ZeSecondsClamp(7.0, 0.0, 5.0), 5.0);
    EXPECT_EQ(ZeSecondsClamp(3.0, 0.0, 5.0), 3.0);
    EXPECT_EQ(ZeSecondsClamp(3.0, 4.0, 2.0), 2.0);  // lo > hi: hi wins

    struct ModCase {
        double a, b;
        bool tolerant;
        double r;
    };
    // Tolerant mode wraps into [0, b): -3.25 + 4 = 0.75. It also snaps a remainder close to either
    // end to 0, as with 0.9999999996, which is 4e-10 short of 1. Exact mode keeps the sign of a
    // and does not snap.
    const ModCase mods[] = {
        {-0.25, 1.0, true, 0.75},       {0.9999999996, 1.0, true, 0.0},
        {-0.25, 1.0, false, -0.25},     {2.5, 1.0, true, 0.5},
        {3.0, 1.5, true, 0.0},          {-3.25, 1.0, true, 0.75},
        {0.0000000004, 1.0, true, 0.0}, {0.9999999996, 1.0, false, 0.9999999996},
    };
    for (const ModCase& m : mods) {
        // The 1e-12 margin is far smaller than the 4e-10 in the snapping rows, so a remainder that
        // was not snapped fails.
        EXPECT_NEAR(ZeSecondsMod(m.a, m.b, m.tolerant), m.r, 1e-12) << m.a << " mod " << m.b;
    }
}
