// The audio tracks of one render tree, from which preview and export pull mixed audio.
#pragma once

namespace Tolvane {
namespace Audio {

class AudioTrackManager {
public:
    // An empty set of tracks.
    AudioTrackManager() = default;
    virtual ~AudioTrackManager() = default;

    AudioTrackManager(const AudioTrackManager&) = delete;
    AudioTrackManager& operator=(const AudioTrackManager&) = delete;
};

}  // namespace Audio
}  // namespace Tolvane
