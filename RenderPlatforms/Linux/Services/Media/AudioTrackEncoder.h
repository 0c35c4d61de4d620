// The audio half of MovieWriter: interleaved float samples of any rate and channel count,
// resampled to 44100 Hz stereo through libswresample, gathered in a FIFO and fed to FFmpeg's
// AAC encoder in frames of its frame size (1024 samples). The samples are laid on the track by
// their time stamps: a gap is filled with silence, an overlap with what was already written is
// dropped. Internal to the media layer.
#pragma once

#include <string>
#include <vector>

#include "Render/Foundation/MediaTime.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriterSettings.h"
#include "RenderPlatforms/Linux/Services/Media/TrackEncoding.h"

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

namespace Tolvane::Core {

class AudioTrackEncoder {
public:
    using PacketSink = EncodedPacketSink;

    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    AudioTrackEncoder() = default;
    ~AudioTrackEncoder();
    AudioTrackEncoder(const AudioTrackEncoder&) = delete;
    AudioTrackEncoder& operator=(const AudioTrackEncoder&) = delete;

    bool open(const MovieWriterSettings& settings, AVFormatContext* muxer, std::string& error);
    // frameCount samples per channel, interleaved, starting at pts (an invalid pts continues
    // where the previous block ended).
    bool append(const float* interleaved, int frameCount, MediaTime pts, const PacketSink& sink,
                std::string& error);
    bool finish(const PacketSink& sink, std::string& error);
    void close();

private:
    bool push(const float* interleaved, int frameCount, const PacketSink& sink, std::string& error);
    bool reserveConverted(int samples, std::string& error);
    bool encodeFromFifo(int samples, const PacketSink& sink, std::string& error);
    bool drain(const PacketSink& sink, std::string& error);

    AVCodecContext* mCodec = nullptr;
    AVStream* mStream = nullptr;
    AVFrame* mFrame = nullptr;
    AVPacket* mPacket = nullptr;
    SwrContext* mSwr = nullptr;
    AVAudioFifo* mFifo = nullptr;
    int mInputRate = 0;
    int mInputChannels = 0;
    int mFrameSize = 0;
    int64_t mNextInputSample = 0;  // input sample index the next appended sample should have
    int64_t mEncodedSamples = 0;   // output samples handed to the encoder
    uint8_t* mConverted[kChannels] = {nullptr, nullptr};  // resampler output, planar
    int mConvertedCapacity = 0;
    std::vector<float> mSilence;
};

}  // namespace Tolvane::Core
