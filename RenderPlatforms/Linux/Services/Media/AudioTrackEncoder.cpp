#include "RenderPlatforms/Linux/Services/Media/AudioTrackEncoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/AudioResampler.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/TrackEncoding.h"

namespace Tolvane::Core {

namespace {
// Silence is written in blocks of this many samples.
constexpr int kSilenceBlock = 4096;
// Time stamps that differ from the running position by less than this are taken as contiguous.
constexpr double kContiguousSeconds = 0.001;
// A longer gap is not filled (it is logged and the samples follow on directly).
constexpr double kMaxGapSeconds = 600;
constexpr int kMaxInputRate = 768000;
constexpr int kMaxInputChannels = 8;
}  // namespace

AudioTrackEncoder::~AudioTrackEncoder()
{
    close();
}

void AudioTrackEncoder::close()
{
    avcodec_free_context(&codec_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&swr_);
    if (fifo_)
        av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    av_freep(&converted_[0]);
    converted_[1] = nullptr;
    convertedCapacity_ = 0;
    stream_ = nullptr;
    nextInputSample_ = encodedSamples_ = 0;
}

bool AudioTrackEncoder::open(const MovieWriterSettings& s, AVFormatContext* muxer, std::string& error)
{
    close();
    if (s.audioInputSampleRate < 1 || s.audioInputSampleRate > kMaxInputRate || s.audioInputChannels < 1 ||
        s.audioInputChannels > kMaxInputChannels) {
        error = "unusable audio input format";
        return false;
    }
    inputRate_ = s.audioInputSampleRate;
    inputChannels_ = s.audioInputChannels;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        error = "the AAC encoder is not available";
        return false;
    }
    codec_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    stream_ = avformat_new_stream(muxer, nullptr);
    if (!codec_ || !frame_ || !packet_ || !stream_) {
        error = "out of memory";
        return false;
    }
    codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec_->sample_rate = kSampleRate;
    av_channel_layout_default(&codec_->ch_layout, kChannels);
    codec_->bit_rate = s.audioBitRate > 0 ? s.audioBitRate : 64000;
    codec_->time_base = AVRational{1, kSampleRate};
    if (!openTrackEncoder(codec_, codec, muxer, stream_, "AAC", "audio", error))
        return false;
    frameSize_ = codec_->frame_size > 0 ? codec_->frame_size : 1024;

    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = kSampleRate;
    frame_->nb_samples = frameSize_;
    av_channel_layout_default(&frame_->ch_layout, kChannels);
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, inputChannels_);
    int r = av_frame_get_buffer(frame_, 0);
    if (r >= 0)
        swr_ = createAudioResampler(inLayout, AV_SAMPLE_FMT_FLT, inputRate_, kChannels, AV_SAMPLE_FMT_FLTP, kSampleRate);
    av_channel_layout_uninit(&inLayout);
    if (!swr_)
        r = -1;
    fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, kChannels, frameSize_ * 4);
    if (r < 0 || !fifo_) {
        error = "cannot set up the audio conversion";
        return false;
    }
    silence_.assign(static_cast<size_t>(kSilenceBlock) * inputChannels_, 0.0f);
    return true;
}

bool AudioTrackEncoder::append(const float* samples, int frameCount, MediaTime pts, const PacketSink& sink,
                               std::string& error)
{
    if (!codec_) {
        error = "no audio track";
        return false;
    }
    if (!samples || frameCount <= 0)
        return true;
    if (pts.isValid()) {
        const int64_t at = static_cast<int64_t>(std::llround(pts.seconds() * inputRate_));
        const int64_t tolerance = static_cast<int64_t>(std::ceil(kContiguousSeconds * inputRate_));
        if (at > nextInputSample_ + tolerance) {
            int64_t gap = at - nextInputSample_;
            if (gap > static_cast<int64_t>(kMaxGapSeconds * inputRate_)) {
                ZELogWarn("MovieWriter: audio gap of %.1f s not filled", double(gap) / inputRate_);
            } else {
                while (gap > 0) {
                    const int n = static_cast<int>(std::min<int64_t>(gap, kSilenceBlock));
                    if (!push(silence_.data(), n, sink, error))
                        return false;
                    gap -= n;
                }
            }
        } else if (at < nextInputSample_ - tolerance) {
            const int64_t overlap = nextInputSample_ - at;
            if (overlap >= frameCount)
                return true;
            samples += overlap * inputChannels_;
            frameCount -= static_cast<int>(overlap);
        }
    }
    return push(samples, frameCount, sink, error);
}

bool AudioTrackEncoder::push(const float* samples, int frameCount, const PacketSink& sink, std::string& error)
{
    nextInputSample_ += frameCount;
    if (!reserveConverted(swr_get_out_samples(swr_, frameCount), error))
        return false;
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    const int n = swr_convert(swr_, converted_, convertedCapacity_, in, frameCount);
    if (n < 0) {
        error = "audio resampling failed";
        return false;
    }
    if (n > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_), n) < n) {
        error = "out of memory";
        return false;
    }
    while (av_audio_fifo_size(fifo_) >= frameSize_) {
        if (!encodeFromFifo(frameSize_, sink, error))
            return false;
    }
    return true;
}

bool AudioTrackEncoder::reserveConverted(int samples, std::string& error)
{
    if (samples <= convertedCapacity_)
        return true;
    av_freep(&converted_[0]);
    converted_[1] = nullptr;
    int linesize = 0;
    if (av_samples_alloc(converted_, &linesize, kChannels, samples, AV_SAMPLE_FMT_FLTP, 0) < 0) {
        convertedCapacity_ = 0;
        error = "out of memory";
        return false;
    }
    convertedCapacity_ = samples;
    return true;
}

bool AudioTrackEncoder::encodeFromFifo(int samples, const PacketSink& sink, std::string& error)
{
    int r = av_frame_make_writable(frame_);
    if (r < 0) {
        error = "out of memory";
        return false;
    }
    frame_->nb_samples = samples;
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), samples) < samples) {
        error = "audio buffering failed";
        return false;
    }
    frame_->pts = encodedSamples_;
    encodedSamples_ += samples;
    r = avcodec_send_frame(codec_, frame_);
    if (r < 0) {
        error = "audio encoding failed: " + MediaInput::errorText(r);
        return false;
    }
    return drain(sink, error);
}

bool AudioTrackEncoder::drain(const PacketSink& sink, std::string& error)
{
    return drainTrackEncoder(codec_, packet_, stream_, "audio", nullptr, sink, error);
}

bool AudioTrackEncoder::finish(const PacketSink& sink, std::string& error)
{
    if (!codec_)
        return false;
    // What the resampler still holds, then the FIFO's remainder as a last, shorter frame.
    const int n = swr_get_out_samples(swr_, 0);
    if (n > 0 && reserveConverted(n, error)) {
        const int got = swr_convert(swr_, converted_, convertedCapacity_, nullptr, 0);
        if (got > 0)
            av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_), got);
    }
    while (av_audio_fifo_size(fifo_) > 0) {
        if (!encodeFromFifo(std::min(frameSize_, av_audio_fifo_size(fifo_)), sink, error))
            return false;
    }
    return finishTrackEncoder(codec_, packet_, stream_, "audio", nullptr, sink, error);
}

}  // namespace Tolvane::Core
