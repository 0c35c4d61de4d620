/*
 * Decodes one audio track of a media file into interleaved PCM of a chosen rate, channel count and
 * sample format. open selects the track and its decoder; each readNext then pulls a decoded frame
 * through receiveFrame, converts it with the resampler and lets emit trim and stamp the block.
 * Positions are counted in output sample frames, starting from the first timestamp after open or
 * seek. seek jumps a little early, and emit drops everything before the target. A decoding or
 * resampling error sets mFailed, which blocks reading and seeking until the file is opened again.
 */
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
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"

namespace Tolvane::Core {

namespace {
constexpr int kMaxSampleRate = 768000;
constexpr int kMaxChannels = 8;
// Bounds the sample position computed in seek: at 768000 Hz this is 7.68e12 frames, far inside 64
// bits.
constexpr double kMaxSeekSeconds = 1e7;
// Decoding resumes this long before a seek target: transform codecs such as AAC need the
// previous frame to rebuild the first one, so the samples right after a jump are discarded.
constexpr double kSeekPrerollSeconds = 0.1;

// Both are packed formats, so the output is a single interleaved plane and readNext passes just
// one destination pointer.
AVSampleFormat toFFmpeg(AudioSampleFormat f) {
    return f == AudioSampleFormat::Float32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
}

// A rate of 1..768000 and 1..8 channels; kSourceValue counts as usable where allowed.
bool usableOutput(const AudioFormat& f, bool sourceValuesAllowed) {
    const bool rate = (f.sampleRate >= 1 && f.sampleRate <= kMaxSampleRate) ||
                      (sourceValuesAllowed && f.sampleRate == AudioFormat::kSourceValue);
    const bool channels = (f.channels >= 1 && f.channels <= kMaxChannels) ||
                          (sourceValuesAllowed && f.channels == AudioFormat::kSourceValue);
    return rate && channels;
}
}  // namespace

AudioReader::AudioReader() = default;

AudioReader::~AudioReader() { closeAll(); }

// Also forgets mInfo, which closeAll keeps. open uses closeAll for failures after describe, so the
// file's description survives when its audio cannot be opened.
void AudioReader::close() {
    closeAll();
    mInfo = MediaInfo();
}

// Can run repeatedly and on a half-opened reader: FFmpeg's free functions accept a null pointer
// and reset the one they are given.
void AudioReader::closeAll() {
    ffmpeg().swr_free(&mSwr);
    ffmpeg().avcodec_free_context(&mDecoder);
    ffmpeg().av_packet_free(&mPacket);
    ffmpeg().av_frame_free(&mFrame);
    mInput.reset();
    mStreamIndex = -1;
    mOriginTicks = 0;
    mSwrInRate = mSwrInChannels = 0;
    mSwrInFormat = -1;
    mFeed = {};
    mResamplerFlushed = mFailed = false;
    mNeedPosition = true;
    mNextSample = 0;
    // The lowest value means no sample lies before the start, so emit drops nothing until a seek
    // sets a target.
    mSkipBefore = INT64_MIN;
}

bool AudioReader::open(const std::string& path, const AudioFormat& output, int track) {
    close();
    if (!usableOutput(output, true)) {
        ZELogError("Media: unusable audio output format %d Hz, %d channels", output.sampleRate,
                   output.channels);
        return false;
    }
    mOutput = output;
    mInput = std::make_unique<MediaInput>();
    if (!mInput->open(path)) {
        mInput.reset();
        return false;
    }
    mInput->describe(mInfo);
    mStreamIndex = mInput->selectStream(AVMEDIA_TYPE_AUDIO, track);
    if (mStreamIndex < 0) {
        closeAll();
        return false;
    }
    const AVCodecParameters* par = mInput->context()->streams[mStreamIndex]->codecpar;
    const int trackRate = par->sample_rate;
    const int trackChannels = par->ch_layout.nb_channels;
    if (mOutput.sampleRate == AudioFormat::kSourceValue) mOutput.sampleRate = trackRate;
    if (mOutput.channels == AudioFormat::kSourceValue)
        mOutput.channels = std::min(trackChannels, kMaxChannels);
    // Checked a second time because the file's own values may have replaced kSourceValue. A
    // 12-channel track has been reduced to 8 by now, but a track rate of 0 is refused here.
    if (!usableOutput(mOutput, false)) {
        ZELogError("Media: the audio of %s has an unusable format: %d Hz, %d channels",
                   path.c_str(), trackRate, trackChannels);
        closeAll();
        return false;
    }
    mDecoder = mInput->openDecoder(mStreamIndex, 1);
    mPacket = ffmpeg().av_packet_alloc();
    mFrame = ffmpeg().av_frame_alloc();
    if (!mDecoder || !mPacket || !mFrame) {
        if (mDecoder) ZELogError("Media: out of memory reading %s", path.c_str());
        closeAll();
        return false;
    }
    mOriginTicks = mInput->originTicks(mStreamIndex);
    return true;
}

// Describes the decoder's output format, not the stored depth: 24-bit audio decoded to 32-bit
// integers reports 32.
int AudioReader::sourceBitsPerSample() const {
    return mDecoder ? ffmpeg().av_get_bytes_per_sample(mDecoder->sample_fmt) * 8 : 0;
}

// Builds the resampler at the first frame and again whenever rate, sample format or channel count
// changes, since swr_convert reads its input in the shape fixed at creation.
bool AudioReader::prepareResampler(const AVFrame* f) {
    const int channels = f->ch_layout.nb_channels;
    if (mSwr && f->sample_rate == mSwrInRate && f->format == mSwrInFormat &&
        channels == mSwrInChannels)
        return true;
    ffmpeg().swr_free(&mSwr);
    int r = 0;
    mSwr = createAudioResampler(f->ch_layout, static_cast<AVSampleFormat>(f->format),
                                f->sample_rate, mOutput.channels, toFFmpeg(mOutput.sampleFormat),
                                mOutput.sampleRate, &r);
    if (!mSwr) {
        ZELogError("Media: cannot resample %d Hz, %d channels audio of %s: %s", f->sample_rate,
                   channels, mInput->path().c_str(), MediaInput::errorText(r).c_str());
        mFailed = true;
        return false;
    }
    mSwrInRate = f->sample_rate;
    mSwrInFormat = f->format;
    mSwrInChannels = channels;
    return true;
}

// Decodes the next frame into mFrame. False at the end of the track or on error.
bool AudioReader::receiveFrame() {
    for (;;) {
        int r = ffmpeg().avcodec_receive_frame(mDecoder, mFrame);
        if (r >= 0) {
            // A good frame clears the count, so scattered bad packets do not add up to a failure.
            mFeed.badPackets = 0;
            return true;
        }
        if (r == AVERROR_EOF) return false;
        if (r != AVERROR(EAGAIN)) {
            ZELogError("Media: audio decoding failed in %s", mInput->path().c_str());
            mFailed = true;
            return false;
        }
        // The decoder wants more input but the file has none left, so this counts as the end of
        // the track, not as an error.
        if (mFeed.demuxerEnded) return false;
        if (!mInput->feedDecoder(mDecoder, mPacket, mStreamIndex, mFeed)) {
            ZELogError("Media: too many undecodable audio packets in %s", mInput->path().c_str());
            mFailed = true;
            return false;
        }
    }
}

// Cuts off what lies before the seek target and stamps the rest. With blockStart 44000, 1024
// converted frames and a target of 44100, it drops 100, keeps 924 with a pts of 44100, and sets
// mNextSample to 45024. Returns false when nothing is left, but the position has still advanced.
bool AudioReader::emit(int converted, int64_t blockStart, SampleBuffer& out) {
    mNextSample = blockStart + converted;
    int64_t drop =
        mSkipBefore > blockStart ? std::min<int64_t>(mSkipBefore - blockStart, converted) : 0;
    const int kept = converted - static_cast<int>(drop);
    if (kept <= 0) return false;
    const size_t bpf = static_cast<size_t>(mOutput.bytesPerFrame());
    // Source and destination overlap within the same buffer, hence memmove.
    if (drop > 0) std::memmove(out.pcm.data(), out.pcm.data() + drop * bpf, kept * bpf);
    out.pcm.resize(kept * bpf);
    out.frameCount = kept;
    out.pts = MediaTime(blockStart + drop, mOutput.sampleRate);
    out.duration = MediaTime(kept, mOutput.sampleRate);
    out.pixels.release();
    return true;
}

bool AudioReader::readNext(SampleBuffer& out) {
    if (!isOpen() || mFailed) return false;
    const size_t bpf = static_cast<size_t>(mOutput.bytesPerFrame());
    for (;;) {
        if (!receiveFrame()) {
            // At the end of the track the resampler's tail is handed out once; the flag makes the
            // following call return false. Without a resampler no frame was ever converted, so
            // there is no tail.
            if (mFailed || mResamplerFlushed || !mSwr) return false;
            // Hand out what the resampler still holds.
            mResamplerFlushed = true;
            const int capacity = ffmpeg().swr_get_out_samples(mSwr, 0);
            if (capacity <= 0) return false;
            out.pcm.resize(capacity * bpf);
            uint8_t* dst[1] = {out.pcm.data()};
            // A null input asks swr_convert to flush its delayed samples.
            const int n = ffmpeg().swr_convert(mSwr, dst, capacity, nullptr, 0);
            return n > 0 && emit(n, mNextSample, out);
        }
        if (!prepareResampler(mFrame)) return false;
        // Blocks normally continue where the last one ended. Timestamps are consulted only for the
        // first frame after open or seek, so rounding in the file's time base cannot open gaps
        // between blocks.
        int64_t blockStart = mNextSample;
        if (mNeedPosition) {
            const int64_t ts = mFrame->best_effort_timestamp;
            if (ts != AV_NOPTS_VALUE) {
                const AVRational tb = mInput->context()->streams[mStreamIndex]->time_base;
                // Converts stream ticks to output frames: 90000 ticks past the origin at 1/90000 s
                // are one second, or frame 44100 at 44100 Hz.
                blockStart =
                    ffmpeg().av_rescale_q(ts - mOriginTicks, tb, AVRational{1, mOutput.sampleRate});
            }
            mNeedPosition = false;
        }
        const int capacity = ffmpeg().swr_get_out_samples(mSwr, mFrame->nb_samples);
        if (capacity <= 0) continue;
        out.pcm.resize(capacity * bpf);
        uint8_t* dst[1] = {out.pcm.data()};
        const int n = ffmpeg().swr_convert(mSwr, dst, capacity,
                                           const_cast<const uint8_t**>(mFrame->extended_data),
                                           mFrame->nb_samples);
        if (n < 0) {
            ZELogError("Media: audio resampling failed in %s", mInput->path().c_str());
            mFailed = true;
            return false;
        }
        // A block wholly before the seek target yields nothing, so the loop goes on to the next
        // frame.
        if (emit(n, blockStart, out)) return true;
    }
}

// Negative and non-finite times count as 0. A seek that fails in the demuxer returns before the
// decoder, resampler and position are reset.
bool AudioReader::seek(double seconds) {
    if (!isOpen() || mFailed) return false;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    seconds = std::min(seconds, kMaxSeekSeconds);
    AVFormatContext* ctx = mInput->context();
    const AVRational tb = ctx->streams[mStreamIndex]->time_base;
    const double from = std::max(0.0, seconds - kSeekPrerollSeconds);
    // For a target of 2.0 s and a time base of 1/48000, decoding resumes from 1.9 s, which is tick
    // 91200 plus the track's origin.
    const int64_t ts = static_cast<int64_t>(std::llround(from * tb.den / tb.num)) + mOriginTicks;
    // The backward flag lands at or before the requested tick, leaving room for the preroll. If
    // that fails, the second attempt accepts a later point.
    int r = ffmpeg().av_seek_frame(ctx, mStreamIndex, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0) r = ffmpeg().av_seek_frame(ctx, mStreamIndex, ts, 0);
    if (r < 0) {
        ZELogError("Media: cannot seek %s: %s", mInput->path().c_str(),
                   MediaInput::errorText(r).c_str());
        return false;
    }
    // Discards frames from before the jump, and also lets a decoder that has reached the end of
    // the track accept packets again.
    ffmpeg().avcodec_flush_buffers(mDecoder);
    ffmpeg().swr_free(&mSwr);  // drop resampler history from before the jump
    mSwrInRate = mSwrInChannels = 0;
    mSwrInFormat = -1;
    mFeed.demuxerEnded = false;
    mResamplerFlushed = false;
    // The demuxer may land anywhere near the requested tick, so the next frame's timestamp must
    // say where decoding really resumed.
    mNeedPosition = true;
    mSkipBefore = static_cast<int64_t>(std::llround(seconds * mOutput.sampleRate));
    // Serves as the position if that frame carries no timestamp; emit then drops nothing.
    mNextSample = mSkipBefore;
    return true;
}

}  // namespace Tolvane::Core
