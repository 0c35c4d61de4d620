// A preview played tick by tick as the player plays it, with no device: the sound's position is
// faked (it moves in device blocks of 1024 samples at 44.1 kHz while it runs), the picture
// follows it through FrameSync while SoundClockWatch says its clock runs, and steps on one frame
// a tick by its own clock otherwise. Ticks come every 1/30 s of wall time; the template has 90
// frames at 30 fps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "RenderPlatforms/Linux/Services/Player/FrameSync.h"
#include "RenderPlatforms/Linux/Services/Player/SoundClockWatch.h"

using Tolvane::Core::FrameSync;
using Tolvane::Core::SoundClockWatch;

namespace {

constexpr double kRate = 30.0;
constexpr int64_t kLastFrame = 89;
constexpr double kBlock = 1024.0 / 44100.0;

struct Sound {
    double position = 0;
    bool ended = false;
};

struct Played {
    double endedAt = -1;     // wall time the last frame was shown; -1: never
    double longestWait = 0;  // the longest wall time without a new frame
    int warnings = 0;
    double warnedAt = -1;
};

// Plays until the last frame is shown or 20 s of wall time pass. `sound(t)` is where the sound
// is at wall time t.
Played play(const std::function<Sound(double)>& sound) {
    SoundClockWatch watch;
    watch.restart();
    Played played;
    int64_t frame = 0;
    double shownAt = 0;
    for (int tick = 0; tick < 20 * 30; ++tick) {
        const double now = tick / kRate;
        const Sound s = sound(now);
        const SoundClockWatch::Reading clock = watch.read(s.position, s.ended, now);
        if (clock.firstStop) {
            ++played.warnings;
            played.warnedAt = now;
        }
        if (clock.running) {
            const FrameSync sync = FrameSync::decide(s.position, frame / kRate, kRate);
            if (sync.action == FrameSync::Action::Hold) continue;
            if (sync.action == FrameSync::Action::Drop)
                frame = std::min(sync.targetFrame, kLastFrame);
        }
        // The frame is shown, then the picture steps on.
        played.longestWait = std::max(played.longestWait, now - shownAt);
        shownAt = now;
        if (frame == kLastFrame) {
            played.endedAt = now;
            break;
        }
        ++frame;
    }
    return played;
}

// The position a device reaches at wall time t when it started at 0 and has played `played`
// seconds of it: whole blocks only.
double blocks(double played) { return std::floor(played / kBlock) * kBlock; }

}  // namespace

TEST(SoundClockWatchTest, ThePictureGoesOnPastASoundClockThatStops) {
    struct Case {
        const char* name;
        std::function<Sound(double)> sound;
        bool warned;
        double warnedAt;  // wall time of the warning, within a tick
        double endBy;     // the wall time by which the last frame is shown
    };
    const double stopped = SoundClockWatch::kStoppedSeconds;
    const Case cases[] = {
        // The device stops pulling blocks one second in (its mix failing, say), for good.
        {"stops at 1 s",
         [](double t) {
             return Sound{blocks(std::min(t, 1.0)), false};
         },
         true, 1.0 + stopped, 3.0 + stopped + 0.1},
        // The sound has run out at 1 s: the picture goes on at once.
        {"runs out at 1 s",
         [](double t) {
             return Sound{blocks(std::min(t, 1.0)), t >= 1.0};
         },
         true, 1.0, 3.1},
        // The device stalls from 1 s to 2.6 s of wall time, then plays on from where it stood:
        // the picture, gone on meanwhile, waits for it and follows it to the end.
        {"stalls and comes back",
         [](double t) {
             const double played = t < 1.0 ? t : t < 2.6 ? 1.0 : t - 1.6;
             return Sound{blocks(played), false};
         },
         true, 1.0 + stopped, 4.6 + 0.1},
        {"runs throughout",
         [](double t) {
             return Sound{blocks(t), false};
         },
         false, -1, 3.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played played = play(c.sound);
        // The play reaches its end, and never waits anywhere near the two seconds after which a
        // play is ended.
        ASSERT_GE(played.endedAt, 0);
        EXPECT_LE(played.endedAt, c.endBy);
        EXPECT_LE(played.longestWait, stopped + 2.0 / kRate);
        EXPECT_EQ(played.warnings, c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_NEAR(played.warnedAt, c.warnedAt, 1.0 / kRate + 1e-9);
        }
    }
}

// While the clock runs, stopping is measured from its last move: a reading that finds it moved
// starts the wait afresh, a new play starts it afresh too, and the warning comes once a play.
TEST(SoundClockWatchTest, StopsOnlyAfterNotMovingForItsTime) {
    const double wait = SoundClockWatch::kStoppedSeconds;
    SoundClockWatch watch;
    watch.restart();
    EXPECT_TRUE(watch.read(0.0, false, 10.0).running);  // a device just started has not moved
    EXPECT_TRUE(watch.read(0.0, false, 10.0 + wait - 0.01).running);
    EXPECT_TRUE(watch.read(0.5, false, 10.0 + wait + 0.2).running);  // moved: waits afresh
    EXPECT_TRUE(watch.read(0.5, false, 10.0 + 2 * wait + 0.1).running);
    const SoundClockWatch::Reading stopped = watch.read(0.5, false, 10.0 + 2 * wait + 0.3);
    EXPECT_FALSE(stopped.running);
    EXPECT_TRUE(stopped.firstStop);
    EXPECT_TRUE(watch.read(0.6, false, 10.0 + 2 * wait + 0.5).running);  // it moves again
    const SoundClockWatch::Reading again = watch.read(0.6, false, 10.0 + 3 * wait + 0.6);
    EXPECT_FALSE(again.running);
    EXPECT_FALSE(again.firstStop);  // warned already this play
    watch.restart();
    EXPECT_TRUE(watch.read(0.6, false, 30.0).running);
    const SoundClockWatch::Reading ended = watch.read(0.6, true, 30.0);
    EXPECT_FALSE(ended.running);
    EXPECT_TRUE(ended.firstStop);
}
