// The audio of a render tree: the sound of the videos it shows and the Config's audio tracks,
// put into the tree's audio track manager.
#include <map>
#include <string>
#include <vector>

#include "Audio/AudioTrackInfo.h"
#include "Audio/AudioTrackManager.h"
#include "Render/Foundation/TimeData.h"
#include "Render/Import/Model/Config.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderManager.h"

namespace Tolvane::Core {

namespace {
// A range sounds when its volume exceeds 0 by at least this.
constexpr float kSilentVolume = 1e-6f;
}  // namespace

// Has sourceTimeRange collect the ranges between 0 and duration() by source key, then turns those
// of video sources into tracks. The ids of the added tracks are appended to audioIds, and what the
// list already holds stays. Without an audio manager nothing happens.
void RenderManager::addAudiosOfVideo(std::vector<std::string>& audioIds) {
    std::shared_ptr<Audio::AudioTrackManager> tracks = audioManager();
    if (!tracks) return;
    std::map<std::string, std::vector<TimeData>> ranges;
    TimeData window;
    window.start = 0.0;
    window.end = duration();
    window.sourceOffset = 0.0;
    window.clipStart = -1.0;
    window.clipEnd = -1.0;
    window.loop = false;
    window.volume = 1.0f;
    sourceTimeRange(ranges, window, nullptr);

    for (const auto& entry : ranges) {
        AVSource* video = source(entry.first);
        // A key without a registered source is passed over, and so is a source of another file
        // type.
        if (video == nullptr || video->fileType() != kAVFileTypeVideo) continue;
        const std::string& path = video->mainFile();
        // Whether the file has sound is asked once per source, and only when a range sounds.
        int hasSound = -1;
        std::vector<TimeData> handled;
        for (const TimeData& range : entry.second) {
            // Written as a negated comparison so that a NaN volume is skipped too; a plain "less
            // than" test would let it through.
            if (!(range.volume >= kSilentVolume)) continue;
            if (hasSound < 0) hasSound = Audio::AudioTrackManager::isAudioValid(path, nullptr);
            // The answer holds for the whole file, so the source's remaining ranges are dropped as
            // well.
            if (hasSound == 0) break;
            bool seen = false;
            // Equal ranges of one source give a single track; otherwise the same sound would be
            // added twice.
            for (const TimeData& done : handled) seen = seen || done == range;
            if (seen) continue;
            handled.push_back(range);

            Audio::AudioTrackInfo info;
            info.path = path;
            info.loop = range.loop;
            info.gain = range.volume;
            // With start 5 and sourceOffset 2 the track gets startTime 3 and inPoint 5; with
            // sourceOffset 0 both are 5.
            info.startTime = static_cast<float>(range.start - range.sourceOffset);
            info.inPoint = static_cast<float>(range.start);
            info.outPoint = static_cast<float>(range.end);
            info.clipStart = static_cast<float>(range.clipStart);
            info.clipEnd = static_cast<float>(range.clipEnd);
            ZELogInfo(
                "Add audio of Video:  %s, inPoint: %f, outPoint: %f, start: %f, clipStart: %f, "
                "clipEnd: %f, volume: %f",
                path.c_str(), info.inPoint, info.outPoint, info.startTime, info.clipStart,
                info.clipEnd, info.gain);
            std::string id = tracks->addTrack(info, nullptr);
            // An empty id means the track was not added, so the caller gets only ids that stand
            // for a track.
            if (!id.empty()) audioIds.push_back(std::move(id));
        }
    }
}

// Adds the Config's own tracks. Unlike addAudiosOfVideo it hands no ids back; they only reach the
// log. An invalid file costs just its own track, and the loop goes on with the next.
void RenderManager::pushAudioTrackToAudioManager() {
    std::shared_ptr<Audio::AudioTrackManager> tracks = audioManager();
    if (!tracks || config() == nullptr) return;
    for (const Audio::AudioTrackInfo& track : config()->audioTracks()) {
        if (!Audio::AudioTrackManager::isAudioValid(track.path, nullptr)) {
            ZELogError("Invalid audio track file : %s", track.path.c_str());
            continue;
        }
        Audio::AudioTrackInfo info;
        info.id = track.id;
        info.path = track.path;
        info.startTime = track.startTime;
        info.inPoint = track.startTime;
        // A start of 2 and a duration of 3 give outPoint 5. A duration of exactly 0 is passed on
        // as outPoint 0, not as an end equal to the start, which would describe an empty range.
        info.outPoint = track.duration == 0.0f ? 0.0f : track.startTime + track.duration;
        info.clipStart = track.clipStart;
        info.clipEnd = track.clipEnd;
        info.gain = track.gain;
        info.fadeInTime = track.fadeInTime;
        info.fadeOutTime = track.fadeOutTime;
        info.loop = track.loop;
        const std::string id = tracks->addTrack(info, nullptr);
        // Logged after addTrack because the returned id decides between OK and FAIL.
        ZELogInfo(
            "Add audio track %s, id: %s, path : %s, inPoint: %f, outPoint: %f, start: %f, "
            "clipStart: %f, clipEnd: %f, volume: %f, loop : %d, fadeIn: %f, fadeout: %f",
            id.empty() ? "FAIL" : "OK", id.c_str(), info.path.c_str(), info.inPoint, info.outPoint,
            info.startTime, info.clipStart, info.clipEnd, info.gain, info.loop ? 1 : 0,
            info.fadeInTime, info.fadeOutTime);
    }
}

}  // namespace Tolvane::Core
