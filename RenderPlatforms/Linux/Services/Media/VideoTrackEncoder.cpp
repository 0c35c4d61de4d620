#include "RenderPlatforms/Linux/Services/Media/VideoTrackEncoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/Media/CodecThreadFit.h"
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"
#include "RenderPlatforms/Linux/Services/Media/TrackEncoding.h"
#include "RenderPlatforms/Linux/Services/Media/Yuv420Converter.h"

namespace Tolvane::Core {

namespace {
// The encoder's clock: 90 kHz holds whole frames of every common rate (30: 3000 ticks,
// 29.97: 3003, 25: 3600, 24: 3750, 60: 1500).
constexpr AVRational kTimeBase = {1, 90000};
constexpr double kDefaultKeyFrameSeconds = 2.0;
constexpr int kMaxKeyFrameInterval = 600;
constexpr double kDefaultBitsPerPixel = 0.25;
}  // namespace

VideoTrackEncoder::~VideoTrackEncoder() { close(); }

void VideoTrackEncoder::close() {
    ffmpeg().avcodec_free_context(&mCodec);
    ffmpeg().av_frame_free(&mFrame);
    ffmpeg().av_packet_free(&mPacket);
    ffmpeg().sws_freeContext(mSws);
    mSws = nullptr;
    mStream = nullptr;
    mSwsWidth = mSwsHeight = 0;
    mFramesEncoded = 0;
    mFinishing = false;
    mStampedAny = false;
    mPending.clear();
}

bool VideoTrackEncoder::open(const MovieWriterSettings& s, AVFormatContext* muxer,
                             std::string& error) {
    close();
    mWidth = s.width & ~1;
    mHeight = s.height & ~1;
    const AVCodec* codec = ffmpeg().avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        error = "the libx264 encoder is not available";
        return false;
    }
    mCodec = makeTrackEncoderContext(codec, "H.264", error);
    if (!mCodec) return false;
    mFrame = ffmpeg().av_frame_alloc();
    mPacket = ffmpeg().av_packet_alloc();
    mStream = ffmpeg().avformat_new_stream(muxer, nullptr);
    if (!mCodec || !mFrame || !mPacket || !mStream) {
        error = "out of memory";
        return false;
    }
    const AVRational rate = ffmpeg().av_d2q(s.frameRate, 1 << 16);
    mFrameTicks = std::max<int64_t>(1, std::llround(kTimeBase.den / s.frameRate));
    mCodec->width = mWidth;
    mCodec->height = mHeight;
    mCodec->pix_fmt = AV_PIX_FMT_YUV420P;
    mCodec->time_base = kTimeBase;
    mCodec->framerate = rate;
    mCodec->sample_aspect_ratio = AVRational{1, 1};
    mCodec->bit_rate =
        s.videoBitRate > 0
            ? s.videoBitRate
            : static_cast<int64_t>(double(mWidth) * mHeight * s.frameRate * kDefaultBitsPerPixel);
    if (s.keyFrameInterval == 1) {
        mCodec->gop_size = 1;
        mCodec->max_b_frames = 0;
    } else {
        const int interval =
            s.keyFrameInterval > 0
                ? s.keyFrameInterval
                : static_cast<int>(std::lround(s.frameRate * kDefaultKeyFrameSeconds));
        mCodec->gop_size = std::clamp(interval, 1, kMaxKeyFrameInterval);
    }
    // Colour tags of the pictures the engine renders: BT.709 primaries and transfer with the
    // BT.601 matrix in limited range, which is also the matrix used for the conversion below.
    mCodec->color_primaries = AVCOL_PRI_BT709;
    mCodec->color_trc = AVCOL_TRC_BT709;
    mCodec->colorspace = AVCOL_SPC_SMPTE170M;
    mCodec->color_range = AVCOL_RANGE_MPEG;
    // Left to choose, the encoder is fitted to the threads the process may still start.
    const int threads = s.encoderThreads > 0 ? s.encoderThreads : CodecThreadFit::forEncoder();
    mCodec->thread_count = threads;
    ffmpeg().av_opt_set(mCodec->priv_data, "preset", s.encoderPreset.c_str(), 0);
    const int started = CodecThreadFit::encoderThreadsStarted(
        threads > 0 ? threads : CodecThreadFit::encoderChoice(DriverAddressSpace::processors()));
    if (!openTrackEncoder(mCodec, codec, muxer, mStream, "H.264", "video", started, error))
        return false;
    mStream->avg_frame_rate = rate;
    for (const auto& entry : s.videoTrackMetadata)
        ffmpeg().av_dict_set(&mStream->metadata, entry.first.c_str(), entry.second.c_str(), 0);
    if (s.rotation != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(ffmpeg().av_stream_new_side_data(
            mStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        if (!matrix) {
            error = "out of memory";
            return false;
        }
        // av_display_rotation_set(m, a) makes atan2(m[1], m[0]) = a: the clockwise angle of the
        // engine (FFmpeg itself reads the same matrix as a counter-clockwise -a).
        ffmpeg().av_display_rotation_set(matrix, s.rotation);
    }

    mFrame->format = AV_PIX_FMT_YUV420P;
    mFrame->width = mWidth;
    mFrame->height = mHeight;
    mFrame->color_primaries = mCodec->color_primaries;
    mFrame->color_trc = mCodec->color_trc;
    mFrame->colorspace = mCodec->colorspace;
    mFrame->color_range = mCodec->color_range;
    if (ffmpeg().av_frame_get_buffer(mFrame, 0) < 0) {
        error = "out of memory";
        return false;
    }
    mPending.reserve(256);
    return true;
}

bool VideoTrackEncoder::prepareScaler(int width, int height, PixelFormat format) {
    if (mSws && width == mSwsWidth && height == mSwsHeight && format == mSwsFormat) return true;
    ffmpeg().sws_freeContext(mSws);
    const AVPixelFormat src = format == PixelFormat::BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    mSws = ffmpeg().sws_getContext(width, height, src, mWidth, mHeight, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!mSws) return false;
    const int* bt601 = ffmpeg().sws_getCoefficients(SWS_CS_ITU601);
    ffmpeg().sws_setColorspaceDetails(mSws, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
    mSwsWidth = width;
    mSwsHeight = height;
    mSwsFormat = format;
    return true;
}

bool VideoTrackEncoder::encode(const uint8_t* pixels, int stride, int width, int height,
                               PixelFormat format, MediaTime pts, const PacketSink& sink,
                               std::string& error, bool& timeOrderError) {
    timeOrderError = false;
    if (!mCodec || !pixels || width < 1 || height < 1 || stride < width * 4 || !pts.isValid()) {
        error = "invalid frame";
        timeOrderError = true;  // the call is refused, the track is unharmed
        return false;
    }
    const int64_t ticks = ffmpeg().av_rescale_q_rnd(
        pts.value, AVRational{1, pts.timescale}, kTimeBase,
        static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (mFramesEncoded > 0 && ticks <= mLastPts) {
        error = "frame time is not after the previous frame's";
        timeOrderError = true;
        return false;
    }
    // Pictures of the encoded size (every export) take the direct conversion; others are
    // scaled.
    const bool direct = width == mWidth && height == mHeight;
    if (!direct && !prepareScaler(width, height, format)) {
        error = "cannot convert the frames";
        return false;
    }
    // The encoder may still hold a reference to the previous picture.
    int r = ffmpeg().av_frame_make_writable(mFrame);
    if (r < 0) {
        error = "out of memory";
        return false;
    }
    if (direct) {
        const Yuv420Converter::Planes planes{
            {mFrame->data[0], mFrame->data[1], mFrame->data[2]},
            {mFrame->linesize[0], mFrame->linesize[1], mFrame->linesize[2]}};
        Yuv420Converter::convert(pixels, stride, width, height, format, planes);
    } else {
        const uint8_t* src[4] = {pixels, nullptr, nullptr, nullptr};
        const int srcStride[4] = {stride, 0, 0, 0};
        ffmpeg().sws_scale(mSws, src, srcStride, 0, height, mFrame->data, mFrame->linesize);
    }
    mFrame->pts = ticks;
    r = ffmpeg().avcodec_send_frame(mCodec, mFrame);
    if (r < 0) {
        error = "video encoding failed: " + ResourceShortage::codecFailure(r, 0);
        return false;
    }
    if (mFramesEncoded == 0) mFirstPts = ticks;
    mLastPts = ticks;
    ++mFramesEncoded;
    mPending.push_back({ticks, false});
    return drain(sink, error);
}

void VideoTrackEncoder::stampDuration(AVPacket* packet) {
    if (!mStampedAny) mFirstDts = packet->dts;
    mStampedAny = true;
    // A frame lasts until the next frame; the newest one, during the final drain, until the
    // end time. Without either, one nominal frame.
    int64_t duration = mFrameTicks;
    const auto it =
        std::lower_bound(mPending.begin(), mPending.end(), packet->pts,
                         [](const PendingFrame& frame, int64_t pts) { return frame.pts < pts; });
    if (it != mPending.end() && it->pts == packet->pts) {
        if (it + 1 != mPending.end())
            duration = (it + 1)->pts - packet->pts;
        else if (mFinishing && mEndTicks > packet->pts)
            duration = mEndTicks - packet->pts;
        it->written = true;
        auto done = mPending.begin();
        while (done != mPending.end() && done->written) ++done;
        mPending.erase(mPending.begin(), done);
    }
    packet->duration = duration;
    mLastStamped = {packet->pts, packet->dts, duration};
}

bool VideoTrackEncoder::drain(const PacketSink& sink, std::string& error) {
    return drainTrackEncoder(
        mCodec, mPacket, mStream, "video", [this](AVPacket* p) { stampDuration(p); }, sink, error);
}

bool VideoTrackEncoder::finish(MediaTime end, const PacketSink& sink, std::string& error) {
    if (!mCodec) return false;
    mFinishing = true;
    mEndTicks = end.isValid()
                    ? ffmpeg().av_rescale_q(end.value, AVRational{1, end.timescale}, kTimeBase)
                    : 0;
    // The file's track lasts as long as the durations of its samples in decode order add up to:
    // the dts steps, then the last packet's own duration. So that it ends at the end time, the
    // last packet (known only once the encoder is empty) is held back and given what is left,
    // as long as that does not show its frame past the end time (or past its own duration for
    // a frame at the end time itself): the muxer also ends the track's presentation at the
    // latest frame end.
    AVPacket* held = ffmpeg().av_packet_alloc();
    if (!held) {
        error = "out of memory";
        return false;
    }
    bool holding = false;
    const auto holdBack = [&](AVPacket* packet) {
        const bool ok = !holding || sink(held);
        ffmpeg().av_packet_unref(held);
        ffmpeg().av_packet_move_ref(held, packet);
        holding = true;
        return ok;
    };
    bool ok = finishTrackEncoder(
        mCodec, mPacket, mStream, "video", [this](AVPacket* p) { stampDuration(p); }, holdBack,
        error);
    if (ok && holding) {
        const int64_t rest = (mEndTicks - mFirstPts) - (mLastStamped.dts - mFirstDts);
        const int64_t shown = std::max(mEndTicks - mLastStamped.pts, mLastStamped.duration);
        if (end.isValid() && rest > 0) {
            held->duration =
                ffmpeg().av_rescale_q(std::min(rest, shown), kTimeBase, mStream->time_base);
        }
        ok = sink(held);
        if (!ok) error = "cannot write the video track";
    }
    ffmpeg().av_packet_free(&held);
    return ok;
}

}  // namespace Tolvane::Core
