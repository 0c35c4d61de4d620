// Mixes the compositor's sound: the input's own sound tracks and the music segments, each a part
// of a file placed at an output time with a constant volume, resampled to 44100 Hz stereo float
// and summed (the sum is limited to [-1, 1]). The output is rendered in consecutive windows, and
// each source decodes only as far as the window needs, so memory stays small whatever the length.
//
// Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Compositor/MediaTimeRange.h"

namespace Tolvane::Core {

class AudioReader;

class AudioMixer {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    // Source::track value: every sound track of the file, each mixed at the source's volume.
    static constexpr int kEveryTrack = -1;
    // Sound tracks of one file that are mixed at most (a file may claim thousands of streams).
    static constexpr int kMaxTracksPerFile = 16;

    struct Source {
        std::string path;
        MediaTime fileStart{0, 1};    // first sample of the file to play
        MediaTime outputStart{0, 1};  // where it starts in the output
        MediaTime duration{0, 1};     // how long it plays (the file's end may come first)
        float volume = 1.0f;
        int track = kEveryTrack;  // which sound track of the file (from 0), or all of them
    };

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Whether a file's sound can be mixed: its first sound track opens for decoding into the
    // mix's format. False, with a log line, when the file cannot be read, has no sound track or
    // a sound the decoder refuses (such as a header claiming thousands of channels).
    static bool canMix(const std::string& path);

    // Opens the source's sound track, or every one of them. False, with a log line, when the
    // file has none (or not that one) or cannot be read; the mix goes on without it.
    bool addSource(const Source& source);
    // Sound tracks being mixed.
    size_t sourceCount() const { return mSources.size(); }

    // Mixes the output samples [firstSample, firstSample + count) into out (count x 2 floats).
    // Windows must follow each other in order.
    void mix(int64_t firstSample, int count, float* out);

private:
    struct Stream;
    bool addTrack(const Source& source, int track, int* trackCount);
    std::vector<std::unique_ptr<Stream>> mSources;
};

}  // namespace Tolvane::Core
