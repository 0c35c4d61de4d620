// Mixes the compositor's sound: the input's own sound and the music segments, each a part of a
// file placed at an output time with a constant volume, resampled to 44100 Hz stereo float and
// summed (the sum is limited to [-1, 1]). The output is rendered in consecutive windows, and each
// source decodes only as far as the window needs, so memory stays small whatever the length.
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

    struct Source {
        std::string path;
        MediaTime fileStart{0, 1};    // first sample of the file to play
        MediaTime outputStart{0, 1};  // where it starts in the output
        MediaTime duration{0, 1};     // how long it plays (the file's end may come first)
        float volume = 1.0f;
    };

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Opens the source's first sound track. False, with a log line, when the file has none or
    // cannot be read; the mix goes on without it.
    bool addSource(const Source& source);
    size_t sourceCount() const { return mSources.size(); }

    // Mixes the output samples [firstSample, firstSample + count) into out (count x 2 floats).
    // Windows must follow each other in order.
    void mix(int64_t firstSample, int count, float* out);

private:
    struct Stream;
    std::vector<std::unique_ptr<Stream>> mSources;
};

}  // namespace Tolvane::Core
