#include "RenderPlatforms/Linux/Services/Player/SoundClockWatch.h"

namespace Tolvane::Core {

void SoundClockWatch::restart() {
    mHaveReading = false;
    mWarned = false;
}

SoundClockWatch::Reading SoundClockWatch::read(double position, bool ended, double now) {
    if (!mHaveReading || position != mPosition) {
        // The first reading of a play counts as a move: a device just started has had no time
        // to pull its first block.
        mHaveReading = true;
        mPosition = position;
        mMovedAt = now;
    }
    Reading reading;
    reading.running = !ended && now - mMovedAt < kStoppedSeconds;
    if (!reading.running && !mWarned) {
        mWarned = true;
        reading.firstStop = true;
    }
    return reading;
}

}  // namespace Tolvane::Core
