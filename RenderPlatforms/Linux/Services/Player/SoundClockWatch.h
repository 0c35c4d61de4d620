// Whether the sound's clock still runs while a preview plays, from its readings on every tick.
// The picture follows that clock (FrameSync) only while it runs: a position that has not moved
// for kStoppedSeconds of wall time, or a sound that has run out, has stopped (its device no longer
// pulls blocks, its mix failed, its tracks ended before the picture), and the picture then goes
// on by its own clock, as it does without a device. A clock that moves again is followed again.
//
// kStoppedSeconds is well above the longest block a device pulls at once (about 0.1 s at the
// most) and the time a device takes to start, so that a busy machine does not take a late block
// for a stopped clock, and well below the two seconds after which a play that shows nothing new
// is ended.
#pragma once

namespace Tolvane::Core {

class SoundClockWatch {
public:
    static constexpr double kStoppedSeconds = 1.0;

    struct Reading {
        bool running = true;
        // The first reading of this play to find the clock stopped: the time to warn, once.
        bool firstStop = false;
    };

    // A new play: the clock is taken as running from the next reading on.
    void restart();
    // One reading while playing: the sound's position (its own seconds), whether it has run out,
    // and the wall time (seconds of a steady clock).
    Reading read(double position, bool ended, double now);

private:
    bool mHaveReading = false;
    double mPosition = 0;
    double mMovedAt = 0;  // wall time of the last reading that found the position moved
    bool mWarned = false;
};

}  // namespace Tolvane::Core
