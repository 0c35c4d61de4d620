/*
 * Reduces the ways of adding music to appends on one list that the caller owns and must keep
 * alive. The repeating and ranged forms ask the probe about the file and stop when it has no sound
 * track, then work out a piece and a number of whole copies for layPieces, which sets them end to
 * end. The four-argument addMusic is the single place where a segment is appended, so its length
 * limit applies to whatever the other methods compute.
 */
#include "RenderPlatforms/Linux/Services/Compositor/MusicSegmentPlanner.h"

#include <algorithm>
#include <cmath>

#include "Render/Sources/MediaInfoProvider.h"

namespace Tolvane::Core {
namespace {

bool probeFirstSoundTrack(const std::string& path, MediaTimeRange& range) {
    MediaInfo info;
    if (!MediaInfoProvider::shared()->probe(path, info) || !info.hasAudio) return false;
    range.start = MediaTime(0, 1);
    // Without a valid rational duration, the length in seconds is converted on a microsecond
    // timescale.
    range.duration = info.durationTime.isValid() ? info.durationTime
                                                 : MediaTime::fromSeconds(info.duration, 1000000);
    return true;
}

}  // namespace

MusicSegmentPlanner::MusicSegmentPlanner(std::vector<MusicSegment>& segments, TrackRangeProbe probe)
    : mSegments(segments),
      mProbe(probe ? std::move(probe) : TrackRangeProbe(probeFirstSoundTrack)) {}

MediaTime MusicSegmentPlanner::milliseconds(double seconds) {
    return MediaTime(static_cast<int64_t>(std::trunc(seconds * 1000.0)), 1000);
}

void MusicSegmentPlanner::addMusic(const std::string& path, MediaTime startTime,
                                   const MediaTimeRange& range, float volume) {
    // A range of exactly 0.1 s is dropped too, as are zero and negative lengths, so callers may
    // pass a computed remainder unchecked.
    if (range.duration <= minimumLength()) return;
    mSegments.push_back(MusicSegment{path, range, startTime, volume});
}

void MusicSegmentPlanner::addRepeatMusic(const std::string& path, float volume,
                                         const MediaTime& outputDuration) {
    MediaTimeRange track;
    if (!mProbe(path, track)) return;
    repeatToFill(path, track, volume, outputDuration);
}

void MusicSegmentPlanner::addRepeatMusic(const std::string& path, const MediaTimeRange& range,
                                         float volume, const MediaTime& outputDuration) {
    if (range.duration <= minimumLength()) return;
    MediaTimeRange track;
    // The probe only confirms that the file has sound here; the given range is not cut to the
    // track's length.
    if (!mProbe(path, track)) return;
    repeatToFill(path, range, volume, outputDuration);
}

void MusicSegmentPlanner::repeatToFill(const std::string& path, const MediaTimeRange& range,
                                       float volume, const MediaTime& outputDuration) {
    // A range that already covers the output becomes one segment at its full length, not cut at
    // the output's end. Zero and negative lengths also leave here, which keeps the division below
    // from dividing by zero.
    if (range.duration >= outputDuration || range.duration.seconds() <= 0) {
        addMusic(path, MediaTime(0, 1), range, volume);
        return;
    }
    // The last copy is laid separately because it may be cut. A 4 s range in a 10 s output gives
    // ceil(2.5) = 3: whole copies at 0 and 4, then 2 s at 8. In an 8 s output it gives 2, and the
    // last copy is a full 4 s.
    const int copies =
        static_cast<int>(std::ceil(outputDuration.seconds() / range.duration.seconds()));
    layPieces(path, range, copies - 1, MediaTime(0, 1), outputDuration, volume);
}

void MusicSegmentPlanner::layPieces(const std::string& path, const MediaTimeRange& piece,
                                    int64_t wholePieces, const MediaTime& from,
                                    const MediaTime& end, float volume) {
    MediaTime t = from;
    for (int64_t i = 0; i < wholePieces; ++i) {
        addMusic(path, t, piece, volume);
        t = addMediaTimes(t, piece.duration);
    }
    // The remainder may be too short to keep: 4 s pieces up to an end of 8.05 s leave 0.05 s,
    // which addMusic drops, so the music stops at 8 s.
    addMusic(path, t, MediaTimeRange(piece.start, subtractMediaTimes(end, t)), volume);
}

void MusicSegmentPlanner::addMusic(const std::string& path, const MediaTimeRange& outputRange,
                                   const MediaTimeRange& musicRange, float volume, bool loop,
                                   const MediaTime& outputDuration) {
    MediaTimeRange track;
    if (!mProbe(path, track)) return;
    // Negative when the music range starts after the track's end; the check below then adds
    // nothing.
    const double available = subtractMediaTimes(track.duration, musicRange.start).seconds();
    const double asked = musicRange.duration.seconds();
    const double musicLength = asked > 0 ? std::min(available, asked) : available;
    const double remaining = subtractMediaTimes(outputDuration, outputRange.start).seconds();
    const double askedOut = outputRange.duration.seconds();
    const double videoLength = askedOut > 0 ? std::min(remaining, askedOut) : remaining;
    // Nothing of the music lies after its start, or the output range lies past the end.
    if (musicLength <= 0 || videoLength <= 0) return;

    // Music of 3 s looped over 10 s gives ceil(3.33) - 1 = 3 whole pieces and a last one of 1 s.
    // Without loop there are no whole pieces and the end lies one music length after the start, so
    // layPieces adds a single piece.
    if (musicLength < videoLength) {
        const MediaTimeRange piece(musicRange.start, milliseconds(musicLength));
        const int copies = loop ? static_cast<int>(std::ceil(videoLength / musicLength)) - 1 : 0;
        const MediaTime end =
            addMediaTimes(outputRange.start, milliseconds(loop ? videoLength : musicLength));
        layPieces(path, piece, copies, outputRange.start, end, volume);
    } else {
        addMusic(path, outputRange.start,
                 MediaTimeRange(musicRange.start, milliseconds(videoLength)), volume);
    }
}

void MusicSegmentPlanner::addRepeatIntoRange(const std::string& path,
                                             const MediaTimeRange& videoRange,
                                             const MediaTimeRange& musicRange, float volume) {
    if (musicRange.duration <= minimumLength()) return;
    MediaTimeRange track;
    if (!mProbe(path, track)) return;
    const double length = std::min(track.duration.seconds(), musicRange.duration.seconds());
    const double video = videoRange.duration.seconds();
    if (length >= video) {
        addMusic(path, videoRange.start, MediaTimeRange(musicRange.start, videoRange.duration),
                 volume);
        return;
    }
    const MediaTimeRange piece(musicRange.start, milliseconds(length));
    // Every whole piece would be left out.
    if (piece.duration <= minimumLength()) return;
    const int64_t pieces = static_cast<int64_t>(std::ceil(video / length));
    // Taken from the video range itself, so the milliseconds truncated from the pieces do not
    // shift the end; the last piece absorbs them.
    const MediaTime end = addMediaTimes(videoRange.start, videoRange.duration);
    layPieces(path, piece, pieces - 1, videoRange.start, end, volume);
}

}  // namespace Tolvane::Core
