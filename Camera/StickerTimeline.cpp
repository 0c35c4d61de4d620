/*
 * Turns a host frame into the frame a sticker shows, keeping the play state in the caller's
 * StickerClock between calls. A repeated or paused frame returns early with the clock untouched;
 * otherwise one branch counts whole periods of the composition and the other repeats a segment of
 * it.
 */
#include "Camera/StickerTimeline.h"

#include <algorithm>

namespace Tolvane::Core {

namespace {

// a mod b in [0, b) for b > 0.
int64_t wrap(int64_t a, int64_t b) { return ((a % b) + b) % b; }

// Whole periods in a, rounded down.
int64_t periods(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

StickerTick StickerTimelineStep(const StickerData& data, StickerClock& clock, int64_t n,
                                int64_t compFrames) {
    StickerTick tick;
    if (n == clock.lastFrame || clock.paused) return tick;
    tick.changed = true;
    clock.lastFrame = n;
    if (data.loopType == 1) {
        const int64_t period = compFrames + data.interval;
        if (period <= 0) {
            tick.frame = n;
            return tick;
        }
        // With 30 frames and an interval of 10, n = 85 gives k = 2 and frame 5.
        const int64_t k = periods(n, period);
        tick.expired = !data.loop && clock.remaining <= k;
        tick.frame = wrap(n, period);
        if (k != clock.cycle) {
            clock.cycle = k;
            tick.cycleChanged = true;
        }
        return tick;
    }
    const int64_t start = data.startTime;
    const int64_t end = data.endTime;
    const int64_t span = end - start + data.interval;
    const int64_t d = n - clock.startFrame;
    // The last interval is left out, so the tail follows the segment directly: start 10, end 20,
    // interval 5 and loopNum 2 give span 15 and repeatEnd 35, where the tail begins at frame 20.
    const int64_t repeatEnd =
        data.loop ? 0 : static_cast<int64_t>(data.loopNum) * span + start - data.interval;
    if (d <= start) {
        tick.frame = d;
    } else if (data.loop || d < repeatEnd) {
        if (span <= 0) {
            tick.frame = d;
        } else {
            const int64_t q = wrap(d - start, span) + start;
            tick.frame = q < end ? q : end;
        }
    } else {
        // The tail after the repetitions, held on the composition's length once it is over.
        tick.frame = std::min(d - repeatEnd + end, compFrames);
    }
    return tick;
}

}  // namespace Tolvane::Core
