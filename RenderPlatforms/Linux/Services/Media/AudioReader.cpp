#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/AudioResampler.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"

namespace Tolvane::Core {

namespace {
constexpr int kMaxSampleRate = 768000;
constexpr int kMaxChannels = 8;
constexpr double kMaxSeekSeconds = 1e7;
// Decoding resumes this long before a seek target: transform codecs such as AAC need the
// previous frame to rebuild the first one, so the samples right after a jump are discarded.
constexpr double kSeekPrerollSeconds = 0.1;

AVSampleFormat toFFmpeg(AudioSampleFormat f)
{
    return f == AudioSampleFormat::Float32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
}

// A rate of 1..768000 and 1..8 channels; kSourceValue counts as usable where allowed.
bool usableOutput(const AudioFormat& f, bool sourceValuesAllowed)
{
    const bool rate = (f.sampleRate >= 1 && f.sampleRate <= kMaxSampleRate) ||
                      (sourceValuesAllowed && f.sampleRate == AudioFormat::kSourceValue);
    const bool channels = (f.channels >= 1 && f.channels <= kMaxChannels) ||
                          (sourceValuesAllowed && f.channels == AudioFormat::kSourceValue);
    return rate && channels;
}
}  // namespace

AudioReader::AudioReader() = default;

AudioReader::~AudioReader()
{
    closeAll();
}

void AudioReader::close()
{
    closeAll();
    info_ = MediaInfo();
}

void AudioReader::closeAll()
{
    swr_free(&swr_);
    avcodec_free_context(&decoder_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    input_.reset();
    streamIndex_ = -1;
    originTicks_ = 0;
    swrInRate_ = swrInChannels_ = 0;
    swrInFormat_ = -1;
    feed_ = {};
    resamplerFlushed_ = failed_ = false;
    needPosition_ = true;
    nextSample_ = 0;
    skipBefore_ = INT64_MIN;
}

bool AudioReader::open(const std::string& path, const AudioFormat& output)
{
    close();
    if (!usableOutput(output, true)) {
        ZELogError("Media: unusable audio output format %d Hz, %d channels", output.sampleRate, output.channels);
        return false;
    }
    output_ = output;
    input_ = std::make_unique<MediaInput>();
    if (!input_->open(path)) {
        input_.reset();
        return false;
    }
    input_->describe(info_);
    streamIndex_ = input_->selectStream(AVMEDIA_TYPE_AUDIO);
    if (streamIndex_ < 0) {
        closeAll();
        return false;
    }
    if (output_.sampleRate == AudioFormat::kSourceValue)
        output_.sampleRate = info_.audioSampleRate;
    if (output_.channels == AudioFormat::kSourceValue)
        output_.channels = std::min(info_.audioChannels, kMaxChannels);
    if (!usableOutput(output_, false)) {
        ZELogError("Media: the audio of %s has an unusable format: %d Hz, %d channels", path.c_str(),
                   info_.audioSampleRate, info_.audioChannels);
        closeAll();
        return false;
    }
    decoder_ = input_->openDecoder(streamIndex_, 1);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!decoder_ || !packet_ || !frame_) {
        if (decoder_)
            ZELogError("Media: out of memory reading %s", path.c_str());
        closeAll();
        return false;
    }
    originTicks_ = input_->originTicks(streamIndex_);
    return true;
}

int AudioReader::sourceBitsPerSample() const
{
    return decoder_ ? av_get_bytes_per_sample(decoder_->sample_fmt) * 8 : 0;
}

bool AudioReader::prepareResampler(const AVFrame* f)
{
    const int channels = f->ch_layout.nb_channels;
    if (swr_ && f->sample_rate == swrInRate_ && f->format == swrInFormat_ && channels == swrInChannels_)
        return true;
    swr_free(&swr_);
    int r = 0;
    swr_ = createAudioResampler(f->ch_layout, static_cast<AVSampleFormat>(f->format), f->sample_rate, output_.channels,
                                toFFmpeg(output_.sampleFormat), output_.sampleRate, &r);
    if (!swr_) {
        ZELogError("Media: cannot resample %d Hz, %d channels audio of %s: %s", f->sample_rate, channels,
                   input_->path().c_str(), MediaInput::errorText(r).c_str());
        failed_ = true;
        return false;
    }
    swrInRate_ = f->sample_rate;
    swrInFormat_ = f->format;
    swrInChannels_ = channels;
    return true;
}

// Decodes the next frame into frame_. False at the end of the track or on error.
bool AudioReader::receiveFrame()
{
    for (;;) {
        int r = avcodec_receive_frame(decoder_, frame_);
        if (r >= 0) {
            feed_.badPackets = 0;
            return true;
        }
        if (r == AVERROR_EOF)
            return false;
        if (r != AVERROR(EAGAIN)) {
            ZELogError("Media: audio decoding failed in %s", input_->path().c_str());
            failed_ = true;
            return false;
        }
        if (feed_.demuxerEnded)
            return false;
        if (!input_->feedDecoder(decoder_, packet_, streamIndex_, feed_)) {
            ZELogError("Media: too many undecodable audio packets in %s", input_->path().c_str());
            failed_ = true;
            return false;
        }
    }
}

bool AudioReader::emit(int converted, int64_t blockStart, SampleBuffer& out)
{
    nextSample_ = blockStart + converted;
    int64_t drop = skipBefore_ > blockStart ? std::min<int64_t>(skipBefore_ - blockStart, converted) : 0;
    const int kept = converted - static_cast<int>(drop);
    if (kept <= 0)
        return false;
    const size_t bpf = static_cast<size_t>(output_.bytesPerFrame());
    if (drop > 0)
        std::memmove(out.pcm.data(), out.pcm.data() + drop * bpf, kept * bpf);
    out.pcm.resize(kept * bpf);
    out.frameCount = kept;
    out.pts = MediaTime(blockStart + drop, output_.sampleRate);
    out.duration = MediaTime(kept, output_.sampleRate);
    out.pixels.release();
    return true;
}

bool AudioReader::readNext(SampleBuffer& out)
{
    if (!isOpen() || failed_)
        return false;
    const size_t bpf = static_cast<size_t>(output_.bytesPerFrame());
    for (;;) {
        if (!receiveFrame()) {
            if (failed_ || resamplerFlushed_ || !swr_)
                return false;
            // Hand out what the resampler still holds.
            resamplerFlushed_ = true;
            const int capacity = swr_get_out_samples(swr_, 0);
            if (capacity <= 0)
                return false;
            out.pcm.resize(capacity * bpf);
            uint8_t* dst[1] = {out.pcm.data()};
            const int n = swr_convert(swr_, dst, capacity, nullptr, 0);
            return n > 0 && emit(n, nextSample_, out);
        }
        if (!prepareResampler(frame_))
            return false;
        int64_t blockStart = nextSample_;
        if (needPosition_) {
            const int64_t ts = frame_->best_effort_timestamp;
            if (ts != AV_NOPTS_VALUE) {
                const AVRational tb = input_->context()->streams[streamIndex_]->time_base;
                blockStart = av_rescale_q(ts - originTicks_, tb, AVRational{1, output_.sampleRate});
            }
            needPosition_ = false;
        }
        const int capacity = swr_get_out_samples(swr_, frame_->nb_samples);
        if (capacity <= 0)
            continue;
        out.pcm.resize(capacity * bpf);
        uint8_t* dst[1] = {out.pcm.data()};
        const int n = swr_convert(swr_, dst, capacity, const_cast<const uint8_t**>(frame_->extended_data),
                                  frame_->nb_samples);
        if (n < 0) {
            ZELogError("Media: audio resampling failed in %s", input_->path().c_str());
            failed_ = true;
            return false;
        }
        if (emit(n, blockStart, out))
            return true;
    }
}

bool AudioReader::seek(double seconds)
{
    if (!isOpen() || failed_)
        return false;
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    seconds = std::min(seconds, kMaxSeekSeconds);
    AVFormatContext* ctx = input_->context();
    const AVRational tb = ctx->streams[streamIndex_]->time_base;
    const double from = std::max(0.0, seconds - kSeekPrerollSeconds);
    const int64_t ts = static_cast<int64_t>(std::llround(from * tb.den / tb.num)) + originTicks_;
    int r = av_seek_frame(ctx, streamIndex_, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0)
        r = av_seek_frame(ctx, streamIndex_, ts, 0);
    if (r < 0) {
        ZELogError("Media: cannot seek %s: %s", input_->path().c_str(), MediaInput::errorText(r).c_str());
        return false;
    }
    avcodec_flush_buffers(decoder_);
    swr_free(&swr_);  // drop resampler history from before the jump
    swrInRate_ = swrInChannels_ = 0;
    swrInFormat_ = -1;
    feed_.demuxerEnded = false;
    resamplerFlushed_ = false;
    needPosition_ = true;
    skipBefore_ = static_cast<int64_t>(std::llround(seconds * output_.sampleRate));
    nextSample_ = skipBefore_;
    return true;
}

}  // namespace Tolvane::Core
