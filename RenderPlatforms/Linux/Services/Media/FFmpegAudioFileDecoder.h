// The audio engine's file decoder on the media layer: the file is opened through MediaInput (the
// one guarded FFmpeg input: local files, allowed formats only) by an AudioReader that keeps the
// file's own rate and channel count and delivers 32-bit floats, which are split into the
// engine's left and right planes.
//
// Sample numbers are those of the file's audio as its source was: a raw ADTS stream still holds
// the encoder's priming frame (containers such as MP4 trim it themselves), so there sample 0 is
// the first sample after that frame. The length is the counted ADTS frames for a raw ADTS
// stream, else the track's duration, else the file's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Audio/AudioFileDecoder.h"
#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"

namespace Tolvane::Core {

class FFmpegAudioFileDecoder : public Audio::AudioFileDecoder {
public:
    bool open(const std::string& path, Audio::AudioFileFormat& format) override;
    bool seek(int64_t sample) override;
    int readBlock(std::vector<float>& left, std::vector<float>& right) override;

private:
    int64_t lengthInSamples();
    // Frames of a raw ADTS stream; 0 when a header is damaged or the file is cut short.
    int64_t countAdtsFrames();

    AudioReader mReader;
    SampleBuffer mBlock;
    int mChannels = 0;            // channels of the reader's interleaved output
    int64_t mPrimingSamples = 0;  // decoded samples before the file's sample 0
};

}  // namespace Tolvane::Core
