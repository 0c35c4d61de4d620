#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/PixelRotation.h"

namespace Tolvane::Core {

namespace {
// Seeks that land after the target are retried this many times from further back.
constexpr int kMaxSeekAttempts = 8;
// Without a key-frame index, jumps ahead up to this many seconds are decoded forward.
constexpr double kForwardDecodeSeconds = 1.0;
// Times are clamped to this many seconds either side of zero before conversion to ticks.
constexpr double kMaxSeconds = 1e9;
}  // namespace

VideoReader::VideoReader() = default;

VideoReader::~VideoReader()
{
    closeDecoder();
}

void VideoReader::close()
{
    closeDecoder();
    info_ = MediaInfo();
}

void VideoReader::closeDecoder()
{
    avcodec_free_context(&decoder_);
    av_packet_free(&packet_);
    av_frame_free(&ready_);
    av_frame_free(&peek_);
    input_.reset();
    readyValid_ = peekValid_ = false;
    streamIndex_ = -1;
    feed_ = {};
    haveDecoded_ = decoderDrained_ = failed_ = haveCurrent_ = false;
    originTicks_ = 0;
}

bool VideoReader::open(const std::string& path, const VideoReaderOptions& options)
{
    close();
    options_ = options;
    input_ = std::make_unique<MediaInput>();
    if (!input_->open(path)) {
        input_.reset();
        return false;
    }
    input_->describe(info_);
    streamIndex_ = input_->selectStream(AVMEDIA_TYPE_VIDEO);
    if (streamIndex_ < 0) {
        closeDecoder();
        return false;
    }
    decoder_ = input_->openDecoder(streamIndex_, options.decoderThreads);
    packet_ = av_packet_alloc();
    ready_ = av_frame_alloc();
    peek_ = av_frame_alloc();
    if (!decoder_ || !packet_ || !ready_ || !peek_) {
        if (decoder_)
            ZELogError("Media: out of memory reading %s", path.c_str());
        closeDecoder();
        return false;
    }

    const AVStream* st = input_->context()->streams[streamIndex_];
    const AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate
                            : st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0 ? st->r_frame_rate
                                                                                   : AVRational{30, 1};
    frameTicks_ = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), st->time_base));
    originTicks_ = input_->originTicks(streamIndex_);
    quarterTurns_ = options.rotateUpright ? quarterTurnsForRotation(info_.rotation) : 0;
    converter_.setOutput(options.pixelFormat, quarterTurns_);
    return true;
}

int VideoReader::outputWidth() const
{
    return quarterTurns_ % 2 ? info_.height : info_.width;
}

int VideoReader::outputHeight() const
{
    return quarterTurns_ % 2 ? info_.width : info_.height;
}

int64_t VideoReader::toTicks(double seconds) const
{
    if (!std::isfinite(seconds))
        seconds = seconds > 0 ? kMaxSeconds : 0;
    seconds = std::clamp(seconds, -kMaxSeconds, kMaxSeconds);
    const AVRational tb = input_->context()->streams[streamIndex_]->time_base;
    return static_cast<int64_t>(std::llround(seconds * tb.den / tb.num)) + originTicks_;
}

MediaTime VideoReader::toTime(int64_t ticks) const
{
    const AVRational tb = input_->context()->streams[streamIndex_]->time_base;
    return MediaTime((ticks - originTicks_) * tb.num, tb.den);
}

void VideoReader::fail(const char* what)
{
    if (!failed_)
        ZELogError("Media: %s in %s", what, input_ ? input_->path().c_str() : "");
    failed_ = true;
}

bool VideoReader::decodeNext(AVFrame* frame)
{
    if (failed_)
        return false;
    for (;;) {
        int r = avcodec_receive_frame(decoder_, frame);
        if (r >= 0) {
            int64_t ts = frame->best_effort_timestamp;
            if (ts == AV_NOPTS_VALUE)
                ts = haveDecoded_ ? lastDecodedPts_ + frameTicks_ : 0;
            frame->pts = ts;
            lastDecodedPts_ = ts;
            haveDecoded_ = true;
            feed_.badPackets = 0;
            return true;
        }
        if (r == AVERROR_EOF || decoderDrained_) {
            decoderDrained_ = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            fail("video decoding failed");
            return false;
        }
        if (feed_.demuxerEnded) {
            decoderDrained_ = true;
            return false;
        }
        if (!input_->feedDecoder(decoder_, packet_, streamIndex_, feed_)) {
            fail("too many undecodable video packets");
            return false;
        }
    }
}

bool VideoReader::fillReady()
{
    if (readyValid_)
        return true;
    if (peekValid_) {
        av_frame_unref(ready_);
        av_frame_move_ref(ready_, peek_);
        peekValid_ = false;
        readyValid_ = true;
        return true;
    }
    readyValid_ = decodeNext(ready_);
    return readyValid_;
}

bool VideoReader::fillPeek()
{
    if (!peekValid_)
        peekValid_ = decodeNext(peek_);
    return peekValid_;
}

void VideoReader::advanceWhileBefore(int64_t target)
{
    while (fillPeek() && peek_->pts <= target) {
        av_frame_unref(ready_);
        av_frame_move_ref(ready_, peek_);
        peekValid_ = false;
    }
}

void VideoReader::resetPosition()
{
    av_frame_unref(ready_);
    av_frame_unref(peek_);
    readyValid_ = peekValid_ = false;
    haveCurrent_ = false;
    feed_.demuxerEnded = false;
    decoderDrained_ = false;
    avcodec_flush_buffers(decoder_);
}

bool VideoReader::seekInternal(int64_t target)
{
    AVFormatContext* ctx = input_->context();
    const AVStream* st = ctx->streams[streamIndex_];
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const bool canRewindByBytes = !(ctx->iformat->flags & AVFMT_NO_BYTE_SEEK);
    // A key-frame index in decode order, or a container searched by time stamps (MPEG-TS), can
    // land after the target or between key frames; such a landing is retried from further back,
    // and finally from the first byte of the file.
    int64_t backoff = std::max(frameTicks_ * 2, toTicks(1.0) - originTicks_);
    int64_t seekTs = target;
    bool rewind = false;
    for (int attempt = 0; attempt < kMaxSeekAttempts; ++attempt) {
        resetPosition();
        int r = rewind ? av_seek_frame(ctx, streamIndex_, 0, AVSEEK_FLAG_BYTE)
                       : av_seek_frame(ctx, streamIndex_, seekTs, AVSEEK_FLAG_BACKWARD);
        if (r < 0 && !rewind)
            r = av_seek_frame(ctx, streamIndex_, seekTs, 0);
        if (r < 0) {
            ZELogError("Media: cannot seek %s: %s", input_->path().c_str(), MediaInput::errorText(r).c_str());
            return false;
        }
        const bool got = fillReady();
        if (failed_)
            return false;
        if ((got && ready_->pts <= target) || rewind)
            break;
        if (seekTs <= start) {
            if (!canRewindByBytes)
                break;
            rewind = true;
            continue;
        }
        seekTs = std::max(start, target - backoff);
        backoff *= 2;
    }
    if (!readyValid_) {
        ZELogError("Media: no video frame found in %s", input_->path().c_str());
        return false;
    }
    advanceWhileBefore(target);
    return !failed_;
}

bool VideoReader::seekCheaperThanDecoding(int64_t target) const
{
    AVStream* st = input_->context()->streams[streamIndex_];
    const int idx = av_index_search_timestamp(st, target, AVSEEK_FLAG_BACKWARD);
    if (idx >= 0) {
        const AVIndexEntry* entry = avformat_index_get_entry(st, idx);
        if (entry)
            return entry->timestamp > ready_->pts;
    }
    return target - ready_->pts > toTicks(kForwardDecodeSeconds) - originTicks_;
}

bool VideoReader::deliver(SampleBuffer& out)
{
    if (!fillReady())
        return false;
    if (!converter_.convert(ready_, out.pixels)) {
        fail("video frame conversion failed");
        return false;
    }
    out.pts = toTime(ready_->pts);
    out.duration = toTime(frameTicks_);
    out.pcm.clear();
    out.frameCount = 0;
    haveCurrent_ = true;
    currentPts_ = ready_->pts;
    av_frame_unref(ready_);
    readyValid_ = false;
    return true;
}

bool VideoReader::seek(double seconds)
{
    if (!isValid())
        return false;
    return seekInternal(toTicks(seconds));
}

bool VideoReader::readNextFrame(SampleBuffer& out)
{
    if (!isValid())
        return false;
    return deliver(out);
}

VideoReader::FrameResult VideoReader::readFrameAt(double seconds, SampleBuffer& out)
{
    if (!isValid())
        return FrameResult::Error;
    const int64_t target = toTicks(seconds);
    if (haveCurrent_ && target >= currentPts_) {
        if (!fillReady())  // past the last frame: it stays shown
            return failed_ ? FrameResult::Error : FrameResult::SameFrame;
        if (ready_->pts > target)
            return FrameResult::SameFrame;
        if (!seekCheaperThanDecoding(target)) {
            advanceWhileBefore(target);
            if (failed_)
                return FrameResult::Error;
            return deliver(out) ? FrameResult::NewFrame : FrameResult::Error;
        }
    }
    if (!seekInternal(target))
        return FrameResult::Error;
    return deliver(out) ? FrameResult::NewFrame : FrameResult::Error;
}

}  // namespace Tolvane::Core
