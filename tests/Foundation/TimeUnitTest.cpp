/*
 * Checks the time value that pairs seconds with a frame rate, the clip timing record with its
 * equality and ordering, and the stopwatch. Frames are derived from seconds and rate, so many
 * checks set one of them and read the other. Arithmetic works in seconds, which lets operands of
 * different rates mix.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Render/Foundation/TimeData.h"
#include "Render/Foundation/TimeDuration.h"
#include "Render/Foundation/TimeUnit.h"

using namespace Tolvane::Core;

TEST(TimeUnit, ConstructionAndDerivedMembers) {
    TimeUnit def;
    EXPECT_EQ(def.fps(), 6000.0);
    EXPECT_EQ(def.frame(), 0);
    EXPECT_EQ(def.seconds(), 0.0);
    EXPECT_TRUE(def.isZero());

    // An integer first argument means frames and a double means seconds: 45 / 30 = 1.5 s.
    TimeUnit fromFrame(int64_t(45), 30.0);
    EXPECT_DOUBLE_EQ(fromFrame.seconds(), 1.5);
    EXPECT_EQ(fromFrame.frame(), 45);
    TimeUnit fromInt(45, 30);  // plain int literals pick the frame form
    EXPECT_DOUBLE_EQ(fromInt.seconds(), 1.5);

    TimeUnit t(0.57, 100.0);
    EXPECT_EQ(t.frame(), 57);
    EXPECT_EQ(t.millSeconds(), 570);

    TimeUnit up(0.1004, 30.0);
    // 0.1004 * 30 = 3.012, so rounding down gives 3 and rounding up gives 4.
    EXPECT_EQ(up.frame(false), 3);
    EXPECT_EQ(up.frame(true), 4);
    EXPECT_EQ(TimeUnit(0.10002, 30.0).frame(true), 3);

    EXPECT_EQ(TimeUnit(1.0, 30.0).convertFrameByFps(25.0), 25);

    t.set(10, 25.0);
    EXPECT_DOUBLE_EQ(t.seconds(), 0.4);
    // Without a rate the 25 fps set above stays, giving frame 25; the form below replaces it.
    t.setTime(1.0);
    EXPECT_EQ(t.frame(), 25);
    t.setTime(1.0, 24.0f);
    EXPECT_EQ(t.fps(), 24.0);
    EXPECT_EQ(t.frame(), 24);
}

TEST(TimeUnit, IsZeroLooksAtFrameAndRateOnly) {
    struct Case {
        TimeUnit t;
        bool zero;
    };
    // 5 frames at rate 0 count as zero because of the rate. 0.0001 s at 30 fps is 0.003 of a
    // frame, which floors to frame 0, so it is zero although its seconds are not.
    const Case cases[] = {
        {TimeUnit(int64_t(5), 0.0), true},
        {TimeUnit(0.5, 30.0), false},
        {TimeUnit(0.0001, 30.0), true},
        {TimeUnit(-0.5, 30.0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.t.isZero(), c.zero) << c.t.seconds();
}

TEST(TimeUnit, ArithmeticAddsSecondsAndKeepsTheLeftRate) {
    TimeUnit a(1.0, 30.0);
    TimeUnit b(0.5, 25.0);
    TimeUnit sum = a + b;
    EXPECT_EQ(sum.fps(), 30.0);
    EXPECT_DOUBLE_EQ(sum.seconds(), 1.5);
    EXPECT_EQ(sum.frame(), 45);
    TimeUnit diff = a - b;
    EXPECT_DOUBLE_EQ(diff.seconds(), 0.5);
    EXPECT_EQ(diff.frame(), 15);

    a += b;
    EXPECT_EQ(a.fps(), 30.0);
    EXPECT_EQ(a.frame(), 45);
    // The right operand's rate plays no part: 1.5 - 2.0 = -0.5 s, read at 30 fps as frame -15.
    a -= TimeUnit(2.0, 1.0);
    EXPECT_DOUBLE_EQ(a.seconds(), -0.5);
    EXPECT_EQ(a.frame(), -15);
}

TEST(TimeData, EqualityUsesTheFirstSevenMembers) {
    TimeData a;
    a.start = 1.0;
    a.end = 3.0;
    a.sourceOffset = 0.5;
    a.clipStart = -1.0;
    a.clipEnd = -1.0;
    a.loop = true;
    a.volume = 0.8f;

    TimeData later = a;
    later.unextendedDuration = 9.0;
    later.stretch = 2.0;
    EXPECT_TRUE(a == later);

    TimeData close = a;
    // 5e-7 lies inside the 1e-6 time tolerance; the 2e-6 added to the offset further down lies
    // outside it.
    close.end += 5e-7;
    EXPECT_TRUE(a == close);

    TimeData flag = a;
    flag.loop = false;
    EXPECT_FALSE(a == flag);

    TimeData vol = a;
    vol.volume = 0.81f;
    EXPECT_TRUE(a != vol);

    TimeData off = a;
    off.sourceOffset += 2e-6;
    EXPECT_FALSE(a == off);

    // The ordering goes by start, which is the same in both, so neither comes first although they
    // are unequal.
    EXPECT_TRUE(comp(a, off) == false);
    TimeData earlier = a;
    earlier.start = 0.5;
    EXPECT_TRUE(comp(earlier, a));
    EXPECT_FALSE(comp(a, earlier));
}

TEST(TimeDuration, MeasuresOnTheSteadyClock) {
    TimeDuration d;
    int64_t before = TimeDuration::getMicroNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_GE(d.getMicroDuration(), 3000);
    EXPECT_GE(d.getMillDuration(), 3);
    EXPECT_GE(TimeDuration::getMicroNow() - before, 3000);
    // Whole milliseconds drop up to 999 microseconds, hence the allowance of 1000.
    EXPECT_GE(TimeDuration::getMillNow() * 1000, before - 1000);
    d.restart();
    EXPECT_LT(d.getMillDuration(), 1000);
}
