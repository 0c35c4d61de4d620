// Turns the compositor's ways of adding music into a list of segments: a range of a music file,
// placed at an output time, at a constant volume. Music may be added once, repeated to fill the
// output, or placed (once or repeated) into a range of the output; pieces of 0.1 s or less are
// dropped. Segments are planned with the length of a music file's first sound track (every
// track of the file is played); a file without one adds nothing through the repeating and ranged
// forms.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Compositor/MediaTimeRange.h"

namespace Tolvane::Core {

struct MusicSegment {
    std::string path;
    MediaTimeRange musicRange;  // the part of the file to play
    MediaTime startTime{0, 1};  // where it starts in the output
    float volume = 1.0f;
    // The file's sound track to play (from 0); -1 plays every one of them.
    int track = -1;
};

class MusicSegmentPlanner {
public:
    // Answers the time range of a file's first sound track; false when the file has none.
    using TrackRangeProbe = std::function<bool(const std::string& path, MediaTimeRange& range)>;

    // Segments are appended to segments; outputDuration is the output's length at call time.
    // The default probe asks the media layer.
    MusicSegmentPlanner(std::vector<MusicSegment>& segments,
                        TrackRangeProbe probe = TrackRangeProbe());

    // The shortest segment kept is longer than this: 0.1 s on a 6000 timescale.
    static MediaTime minimumLength() { return MediaTime(600, 6000); }
    // seconds as media time on a 1000 timescale, truncated.
    static MediaTime milliseconds(double seconds);

    // One segment when the range is longer than minimumLength().
    void addMusic(const std::string& path, MediaTime startTime, const MediaTimeRange& range,
                  float volume);
    // The file's whole first sound track (or the given part of it) repeated to fill the output.
    void addRepeatMusic(const std::string& path, float volume, const MediaTime& outputDuration);
    void addRepeatMusic(const std::string& path, const MediaTimeRange& range, float volume,
                        const MediaTime& outputDuration);
    // The music range placed into the output range, repeated when loop is set. A duration of 0
    // or less in either range reaches to the end of the music or of the output.
    void addMusic(const std::string& path, const MediaTimeRange& outputRange,
                  const MediaTimeRange& musicRange, float volume, bool loop,
                  const MediaTime& outputDuration);

    // The music range laid into the video range as a preview player lays loop music: L = the
    // shorter of the file's first sound track and the music range; while L is shorter than the
    // video range, pieces of L (in whole milliseconds) from the music range's start follow each
    // other from the video range's start (ceil(video / L) of them), the last one cut at the video
    // range's end; otherwise one piece of the video range's length. Nothing for a music range
    // of minimumLength() or less, a file without sound, or pieces of L that short.
    void addRepeatIntoRange(const std::string& path, const MediaTimeRange& videoRange,
                            const MediaTimeRange& musicRange, float volume);

private:
    void repeatToFill(const std::string& path, const MediaTimeRange& range, float volume,
                      const MediaTime& outputDuration);
    // Lays wholePieces copies of piece end to end from `from`, then one more copy of it cut to
    // finish at end.
    void layPieces(const std::string& path, const MediaTimeRange& piece, int64_t wholePieces,
                   const MediaTime& from, const MediaTime& end, float volume);

    std::vector<MusicSegment>& mSegments;
    TrackRangeProbe mProbe;
};

}  // namespace Tolvane::Core
