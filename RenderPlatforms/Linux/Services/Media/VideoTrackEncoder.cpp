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

#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/TrackEncoding.h"

namespace Tolvane::Core {

namespace {
// The encoder's clock: 90 kHz holds whole frames of every common rate (30: 3000 ticks,
// 29.97: 3003, 25: 3600, 24: 3750, 60: 1500).
constexpr AVRational kTimeBase = {1, 90000};
constexpr double kDefaultKeyFrameSeconds = 2.0;
constexpr int kMaxKeyFrameInterval = 600;
constexpr double kDefaultBitsPerPixel = 0.25;
}  // namespace

VideoTrackEncoder::~VideoTrackEncoder()
{
    close();
}

void VideoTrackEncoder::close()
{
    avcodec_free_context(&codec_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    sws_freeContext(sws_);
    sws_ = nullptr;
    stream_ = nullptr;
    swsWidth_ = swsHeight_ = 0;
    framesEncoded_ = 0;
    finishing_ = false;
    pending_.clear();
}

bool VideoTrackEncoder::open(const MovieWriterSettings& s, AVFormatContext* muxer, std::string& error)
{
    close();
    width_ = s.width & ~1;
    height_ = s.height & ~1;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        error = "the libx264 encoder is not available";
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
    const AVRational rate = av_d2q(s.frameRate, 1 << 16);
    frameTicks_ = std::max<int64_t>(1, std::llround(kTimeBase.den / s.frameRate));
    codec_->width = width_;
    codec_->height = height_;
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    codec_->time_base = kTimeBase;
    codec_->framerate = rate;
    codec_->sample_aspect_ratio = AVRational{1, 1};
    codec_->bit_rate = s.videoBitRate > 0
                           ? s.videoBitRate
                           : static_cast<int64_t>(double(width_) * height_ * s.frameRate * kDefaultBitsPerPixel);
    if (s.keyFrameInterval == 1) {
        codec_->gop_size = 1;
        codec_->max_b_frames = 0;
    } else {
        const int interval = s.keyFrameInterval > 0 ? s.keyFrameInterval
                                                    : static_cast<int>(std::lround(s.frameRate * kDefaultKeyFrameSeconds));
        codec_->gop_size = std::clamp(interval, 1, kMaxKeyFrameInterval);
    }
    // Colour tags of the pictures the engine renders: BT.709 primaries and transfer with the
    // BT.601 matrix in limited range, which is also the matrix used for the conversion below.
    codec_->color_primaries = AVCOL_PRI_BT709;
    codec_->color_trc = AVCOL_TRC_BT709;
    codec_->colorspace = AVCOL_SPC_SMPTE170M;
    codec_->color_range = AVCOL_RANGE_MPEG;
    codec_->thread_count = std::max(0, s.encoderThreads);
    av_opt_set(codec_->priv_data, "preset", s.encoderPreset.c_str(), 0);
    if (!openTrackEncoder(codec_, codec, muxer, stream_, "H.264", "video", error))
        return false;
    stream_->avg_frame_rate = rate;
    if (s.rotation != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(stream_, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        if (!matrix) {
            error = "out of memory";
            return false;
        }
        // av_display_rotation_set(m, a) makes atan2(m[1], m[0]) = a: the clockwise angle of the
        // engine (FFmpeg itself reads the same matrix as a counter-clockwise -a).
        av_display_rotation_set(matrix, s.rotation);
    }

    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width_;
    frame_->height = height_;
    frame_->color_primaries = codec_->color_primaries;
    frame_->color_trc = codec_->color_trc;
    frame_->colorspace = codec_->colorspace;
    frame_->color_range = codec_->color_range;
    if (av_frame_get_buffer(frame_, 0) < 0) {
        error = "out of memory";
        return false;
    }
    pending_.reserve(256);
    return true;
}

bool VideoTrackEncoder::prepareScaler(int width, int height, PixelFormat format)
{
    if (sws_ && width == swsWidth_ && height == swsHeight_ && format == swsFormat_)
        return true;
    sws_freeContext(sws_);
    const AVPixelFormat src = format == PixelFormat::BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    sws_ = sws_getContext(width, height, src, width_, height_, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                          nullptr);
    if (!sws_)
        return false;
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(sws_, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
    swsWidth_ = width;
    swsHeight_ = height;
    swsFormat_ = format;
    return true;
}

bool VideoTrackEncoder::encode(const uint8_t* pixels, int stride, int width, int height, PixelFormat format,
                               MediaTime pts, const PacketSink& sink, std::string& error, bool& timeOrderError)
{
    timeOrderError = false;
    if (!codec_ || !pixels || width < 1 || height < 1 || stride < width * 4 || !pts.isValid()) {
        error = "invalid frame";
        timeOrderError = true;  // the call is refused, the track is unharmed
        return false;
    }
    const int64_t ticks = av_rescale_q_rnd(pts.value, AVRational{1, pts.timescale}, kTimeBase,
                                           static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (framesEncoded_ > 0 && ticks <= lastPts_) {
        error = "frame time is not after the previous frame's";
        timeOrderError = true;
        return false;
    }
    if (!prepareScaler(width, height, format)) {
        error = "cannot convert the frames";
        return false;
    }
    // The encoder may still hold a reference to the previous picture.
    int r = av_frame_make_writable(frame_);
    if (r < 0) {
        error = "out of memory";
        return false;
    }
    const uint8_t* src[4] = {pixels, nullptr, nullptr, nullptr};
    const int srcStride[4] = {stride, 0, 0, 0};
    sws_scale(sws_, src, srcStride, 0, height, frame_->data, frame_->linesize);
    frame_->pts = ticks;
    r = avcodec_send_frame(codec_, frame_);
    if (r < 0) {
        error = "video encoding failed: " + MediaInput::errorText(r);
        return false;
    }
    lastPts_ = ticks;
    ++framesEncoded_;
    pending_.push_back(ticks);
    return drain(sink, error);
}

void VideoTrackEncoder::stampDuration(AVPacket* packet)
{
    // A frame lasts until the next frame; the newest one, during the final drain, until the
    // end time. Without either, one nominal frame.
    int64_t duration = frameTicks_;
    auto it = std::lower_bound(pending_.begin(), pending_.end(), packet->pts);
    if (it != pending_.end() && *it == packet->pts) {
        if (it + 1 != pending_.end())
            duration = *(it + 1) - packet->pts;
        else if (finishing_ && endTicks_ > packet->pts)
            duration = endTicks_ - packet->pts;
        pending_.erase(it);
    }
    packet->duration = duration;
}

bool VideoTrackEncoder::drain(const PacketSink& sink, std::string& error)
{
    return drainTrackEncoder(codec_, packet_, stream_, "video", [this](AVPacket* p) { stampDuration(p); }, sink,
                             error);
}

bool VideoTrackEncoder::finish(MediaTime end, const PacketSink& sink, std::string& error)
{
    if (!codec_)
        return false;
    finishing_ = true;
    endTicks_ = end.isValid() ? av_rescale_q(end.value, AVRational{1, end.timescale}, kTimeBase) : 0;
    return finishTrackEncoder(codec_, packet_, stream_, "video", [this](AVPacket* p) { stampDuration(p); }, sink,
                              error);
}

}  // namespace Tolvane::Core
