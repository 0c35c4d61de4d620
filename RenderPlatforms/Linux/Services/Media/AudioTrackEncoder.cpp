/*
 * Lays float samples on a stereo AAC track by their time stamps. append compares a block's stamp
 * with the running position and pads or trims it, push resamples it into a planar buffer and
 * queues the result in the FIFO, and encodeFromFifo takes frame-sized pieces out for the encoder,
 * whose packets drain hands to the sink. Two positions are kept in different units:
 * mNextInputSample counts at the input rate, mEncodedSamples at the output rate. open must succeed
 * before append, and finish comes after the last append, since it empties the resampler and the
 * FIFO.
 */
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
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"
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

AudioTrackEncoder::~AudioTrackEncoder() { close(); }

// open begins with this too, so it must cope with a half-built encoder: FFmpeg's free functions
// taking a pointer's address accept null and reset the pointer, while the FIFO's takes the pointer
// itself and needs the reset by hand.
void AudioTrackEncoder::close() {
    ffmpeg().avcodec_free_context(&mCodec);
    ffmpeg().av_frame_free(&mFrame);
    ffmpeg().av_packet_free(&mPacket);
    ffmpeg().swr_free(&mSwr);
    if (mFifo) ffmpeg().av_audio_fifo_free(mFifo);
    mFifo = nullptr;
    // av_samples_alloc puts both planes in one block that starts at mConverted[0]. Freeing that
    // frees the second plane as well, so its pointer is just cleared.
    ffmpeg().av_freep(&mConverted[0]);
    mConverted[1] = nullptr;
    mConvertedCapacity = 0;
    // The stream belongs to the muxer, which frees it with its own context.
    mStream = nullptr;
    mNextInputSample = mEncodedSamples = 0;
}

bool AudioTrackEncoder::open(const MovieWriterSettings& s, AVFormatContext* muxer,
                             std::string& error) {
    close();
    if (s.audioInputSampleRate < 1 || s.audioInputSampleRate > kMaxInputRate ||
        s.audioInputChannels < 1 || s.audioInputChannels > kMaxInputChannels) {
        error = "unusable audio input format";
        return false;
    }
    mInputRate = s.audioInputSampleRate;
    mInputChannels = s.audioInputChannels;
    const AVCodec* codec = ffmpeg().avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        error = "the AAC encoder is not available";
        return false;
    }
    mCodec = makeTrackEncoderContext(codec, "AAC", error);
    if (!mCodec) return false;
    mFrame = ffmpeg().av_frame_alloc();
    mPacket = ffmpeg().av_packet_alloc();
    mStream = ffmpeg().avformat_new_stream(muxer, nullptr);
    if (!mCodec || !mFrame || !mPacket || !mStream) {
        error = "out of memory";
        return false;
    }
    mCodec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    mCodec->sample_rate = kSampleRate;
    ffmpeg().av_channel_layout_default(&mCodec->ch_layout, kChannels);
    // A bit rate of zero or less means 64000 bits per second.
    mCodec->bit_rate = s.audioBitRate > 0 ? s.audioBitRate : 64000;
    // One tick is one output sample, so a frame's pts is simply the count of samples before it.
    mCodec->time_base = AVRational{1, kSampleRate};
    if (!openTrackEncoder(mCodec, codec, muxer, mStream, "AAC", "audio", 0, error)) return false;
    // An encoder that takes frames of any length reports 0 here. The loop in push needs a positive
    // size to come to an end.
    mFrameSize = mCodec->frame_size > 0 ? mCodec->frame_size : 1024;

    // Format, channel layout and sample count must be set before av_frame_get_buffer, which sizes
    // the planes from them. Later frames may be shorter than mFrameSize but not longer.
    mFrame->format = AV_SAMPLE_FMT_FLTP;
    mFrame->sample_rate = kSampleRate;
    mFrame->nb_samples = mFrameSize;
    ffmpeg().av_channel_layout_default(&mFrame->ch_layout, kChannels);
    AVChannelLayout inLayout;
    ffmpeg().av_channel_layout_default(&inLayout, mInputChannels);
    int r = ffmpeg().av_frame_get_buffer(mFrame, 0);
    if (r >= 0)
        mSwr = createAudioResampler(inLayout, AV_SAMPLE_FMT_FLT, mInputRate, kChannels,
                                    AV_SAMPLE_FMT_FLTP, kSampleRate);
    ffmpeg().av_channel_layout_uninit(&inLayout);
    // A resampler that could not be made joins the frame buffer's error, so one check below covers
    // both.
    if (!mSwr) r = -1;
    mFifo = ffmpeg().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, kChannels, mFrameSize * 4);
    if (r < 0 || !mFifo) {
        error = "cannot set up the audio conversion";
        return false;
    }
    // Silence is kept in the input's rate and channel count, because it passes through the same
    // resampler as real samples.
    mSilence.assign(static_cast<size_t>(kSilenceBlock) * mInputChannels, 0.0f);
    return true;
}

bool AudioTrackEncoder::append(const float* samples, int frameCount, MediaTime pts,
                               const PacketSink& sink, std::string& error) {
    if (!mCodec) {
        error = "no audio track";
        return false;
    }
    // An empty block succeeds without looking at pts, so a gap before it is filled when the next
    // block with samples arrives.
    if (!samples || frameCount <= 0) return true;
    if (pts.isValid()) {
        // Both values are in input samples per channel. At 44100 Hz a block at 0.5 s belongs at
        // 22050, and the tolerance is 44.1 rounded up to 45, which absorbs the rounding of time
        // stamps.
        const int64_t at = static_cast<int64_t>(std::llround(pts.seconds() * mInputRate));
        const int64_t tolerance = static_cast<int64_t>(std::ceil(kContiguousSeconds * mInputRate));
        if (at > mNextInputSample + tolerance) {
            int64_t gap = at - mNextInputSample;
            if (gap > static_cast<int64_t>(kMaxGapSeconds * mInputRate)) {
                ZELogWarn("MovieWriter: audio gap of %.1f s not filled", double(gap) / mInputRate);
            } else {
                while (gap > 0) {
                    // A gap of 10000 samples goes out as 4096, 4096 and 1808. push advances
                    // mNextInputSample each time, so the block itself then starts at its stamp.
                    const int n = static_cast<int>(std::min<int64_t>(gap, kSilenceBlock));
                    if (!push(mSilence.data(), n, sink, error)) return false;
                    gap -= n;
                }
            }
        } else if (at < mNextInputSample - tolerance) {
            // With the position at 48000, a block of 1024 samples stamped 47000 overlaps by 1000,
            // and its last 24 are kept. A block wholly inside what was written is dropped and
            // still counts as success. The pointer moves by samples times channels because the
            // input is interleaved.
            const int64_t overlap = mNextInputSample - at;
            if (overlap >= frameCount) return true;
            samples += overlap * mInputChannels;
            frameCount -= static_cast<int>(overlap);
        }
    }
    return push(samples, frameCount, sink, error);
}

bool AudioTrackEncoder::push(const float* samples, int frameCount, const PacketSink& sink,
                             std::string& error) {
    // The position counts what was given to the resampler, not what came out, so samples delayed
    // in its filter do not disturb the comparison in append.
    mNextInputSample += frameCount;
    // The estimate is an upper bound that includes samples the resampler already holds, so the
    // conversion below can deliver its whole output at once.
    if (!reserveConverted(ffmpeg().swr_get_out_samples(mSwr, frameCount), error)) return false;
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    const int n = ffmpeg().swr_convert(mSwr, mConverted, mConvertedCapacity, in, frameCount);
    if (n < 0) {
        error = "audio resampling failed";
        return false;
    }
    if (n > 0 && ffmpeg().av_audio_fifo_write(mFifo, reinterpret_cast<void**>(mConverted), n) < n) {
        error = "out of memory";
        return false;
    }
    // Resampled blocks seldom match the encoder's frame size. Less than one frame stays in the
    // FIFO for the next push or for finish.
    while (ffmpeg().av_audio_fifo_size(mFifo) >= mFrameSize) {
        if (!encodeFromFifo(mFrameSize, sink, error)) return false;
    }
    return true;
}

// The buffer grows but never shrinks until close. Its old contents are lost on growth, which is
// fine because callers move the samples to the FIFO before asking again.
bool AudioTrackEncoder::reserveConverted(int samples, std::string& error) {
    if (samples <= mConvertedCapacity) return true;
    ffmpeg().av_freep(&mConverted[0]);
    mConverted[1] = nullptr;
    int linesize = 0;
    if (ffmpeg().av_samples_alloc(mConverted, &linesize, kChannels, samples, AV_SAMPLE_FMT_FLTP,
                                  0) < 0) {
        mConvertedCapacity = 0;
        error = "out of memory";
        return false;
    }
    mConvertedCapacity = samples;
    return true;
}

bool AudioTrackEncoder::encodeFromFifo(int samples, const PacketSink& sink, std::string& error) {
    // The encoder may still hold a reference to the buffer of the previous frame. Writing into it
    // would alter samples not yet encoded, so the frame gets a buffer of its own first.
    int r = ffmpeg().av_frame_make_writable(mFrame);
    if (r < 0) {
        error = "out of memory";
        return false;
    }
    mFrame->nb_samples = samples;
    if (ffmpeg().av_audio_fifo_read(mFifo, reinterpret_cast<void**>(mFrame->data), samples) <
        samples) {
        error = "audio buffering failed";
        return false;
    }
    // The stamp is that of the frame's first sample: 0, 1024, 2048 and so on for frames of 1024.
    mFrame->pts = mEncodedSamples;
    mEncodedSamples += samples;
    r = ffmpeg().avcodec_send_frame(mCodec, mFrame);
    if (r < 0) {
        error = "audio encoding failed: " + ResourceShortage::codecFailure(r, 0);
        return false;
    }
    // Packets are collected after each frame, as an encoder whose output is not taken refuses
    // further input.
    return drain(sink, error);
}

bool AudioTrackEncoder::drain(const PacketSink& sink, std::string& error) {
    return drainTrackEncoder(mCodec, mPacket, mStream, "audio", nullptr, sink, error);
}

bool AudioTrackEncoder::finish(const PacketSink& sink, std::string& error) {
    if (!mCodec) return false;
    // What the resampler still holds, then the FIFO's remainder as a last, shorter frame.
    const int n = ffmpeg().swr_get_out_samples(mSwr, 0);
    if (n > 0 && reserveConverted(n, error)) {
        // Null input tells libswresample to give up the samples delayed in its filter.
        const int got = ffmpeg().swr_convert(mSwr, mConverted, mConvertedCapacity, nullptr, 0);
        if (got > 0) ffmpeg().av_audio_fifo_write(mFifo, reinterpret_cast<void**>(mConverted), got);
    }
    while (ffmpeg().av_audio_fifo_size(mFifo) > 0) {
        // A remainder of 1100 samples goes as 1024 and then 76. The short frame must be the last,
        // since AAC encoders accept no more after it.
        if (!encodeFromFifo(std::min(mFrameSize, ffmpeg().av_audio_fifo_size(mFifo)), sink, error))
            return false;
    }
    return finishTrackEncoder(mCodec, mPacket, mStream, "audio", nullptr, sink, error);
}

}  // namespace Tolvane::Core
