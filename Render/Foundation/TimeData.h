// One time range in which a media source is shown, in seconds of the composition the collection
// of source ranges starts from. The render manager keeps one record per distinct range to place
// the audio of videos; only the first seven members decide whether two ranges are the same.
#pragma once

#include <memory>

#include "Render/Foundation/ZeSeconds.h"

namespace Tolvane::Core {

struct LayerTimeExtendData;

struct TimeData {
    double start = 0.0;
    double end = 0.0;
    double sourceOffset = 0.0;  // time into the layer at start
    double clipStart = 0.0;
    double clipEnd = 0.0;
    bool loop = false;
    float volume = 1.0f;
    // Not part of equality: the time extension of the layer that shows the source.
    double unextendedDuration = 0.0;
    double unextendedIn = 0.0;
    double extendStartTime = 0.0;
    double stretch = 1.0;
    std::shared_ptr<LayerTimeExtendData> timeExtend;

    // The five times, the loop flag (as 1.0 or 0.0) and the volume compared within the seconds
    // epsilon, in that order.
    bool operator==(const TimeData& o) const {
        return ZeSecondsEqual(start, o.start, true) && ZeSecondsEqual(end, o.end, true) &&
               ZeSecondsEqual(sourceOffset, o.sourceOffset, true) &&
               ZeSecondsEqual(clipStart, o.clipStart, true) &&
               ZeSecondsEqual(clipEnd, o.clipEnd, true) &&
               ZeSecondsEqual(loop ? 1.0 : 0.0, o.loop ? 1.0 : 0.0, true) &&
               ZeSecondsEqual(static_cast<double>(volume), static_cast<double>(o.volume), true);
    }
    bool operator!=(const TimeData& o) const { return !(*this == o); }
};

// Orders records by their start.
inline bool comp(const TimeData& a, const TimeData& b) { return a.start < b.start; }

}  // namespace Tolvane::Core
