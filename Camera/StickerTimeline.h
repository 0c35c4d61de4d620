// The clock of a sticker: which frame of its own timeline a sticker shows at a host frame, by
// the looping rules of its sticker description.
//
// Loop type 1 loops the whole composition: a period P of its length plus the interval; during
// the interval the composition is asked for frames past its end. Without "loop" the sticker
// expires once its repetitions (loop_num periods) are over.
//
// Other loop types loop the segment [start_time, end_time) with the interval held on end_time:
// the frames up to start_time play once, then the segment repeats (forever with "loop", else
// loop_num times), then the tail from end_time plays on and stops on the composition's last
// frame count (its effective length).
//
// A period of zero (no frames and no interval) leaves the frame as it is and counts no cycles.
#pragma once

#include <cstdint>

#include "Render/Import/Model/StickerData.h"

namespace Tolvane::Core {

// The play state of one sticker.
struct StickerClock {
    int64_t startFrame = 0;
    bool paused = false;
    // The host frame last mapped; -1 before the first.
    int64_t lastFrame = -1;
    // Loop type 1: the period last seen.
    int64_t cycle = 0;
    // Loop type 1 without "loop": the sticker lasts while fewer periods than this have passed.
    int32_t remaining = 0;
};

struct StickerTick {
    // False when the host frame is the one last mapped or the sticker is paused: the sticker
    // keeps the frame it shows.
    bool changed = false;
    // The frame of the sticker's own timeline.
    int64_t frame = 0;
    // The sticker's repetitions are over: it goes.
    bool expired = false;
    // Loop type 1: a new period began (clock.cycle holds it).
    bool cycleChanged = false;
};

// Maps host frame n for a composition of compFrames frames, updating the clock.
StickerTick StickerTimelineStep(const StickerData& data, StickerClock& clock, int64_t n,
                                int64_t compFrames);

}  // namespace Tolvane::Core
