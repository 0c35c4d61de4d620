/*
 * Pulls packets through the demuxer and decoder and hands out converted pictures, holding at most
 * two decoded frames: mReady, the next to deliver, and mPeek, the one after it. Looking one frame
 * ahead is how the reader finds the last frame starting at or before a time. Positions are kept in
 * stream ticks, offset by the file's origin, and become seconds only at the public methods.
 * Opening must succeed before reading or seeking, and a decoding or conversion failure sets
 * mFailed, which stops both until the next open.
 */
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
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

VideoReader::~VideoReader() { closeDecoder(); }

// Also clears the description and the open error, which closeDecoder leaves alone so that a failed
// open can still report them.
void VideoReader::close() {
    closeDecoder();
    mInfo = MediaInfo();
    mOpenError.clear();
}

// Serves failed opens as well as closing. The FFmpeg free calls set the pointers to null, so
// running it again is harmless and isOpen turns false. The decoder is released before the input it
// was opened from.
void VideoReader::closeDecoder() {
    ffmpeg().avcodec_free_context(&mDecoder);
    ffmpeg().av_packet_free(&mPacket);
    ffmpeg().av_frame_free(&mReady);
    ffmpeg().av_frame_free(&mPeek);
    mInput.reset();
    mReadyValid = mPeekValid = false;
    mStreamIndex = -1;
    mFeed = {};
    mHaveDecoded = mDecoderDrained = mFailed = mHaveCurrent = false;
    mOriginTicks = 0;
}

bool VideoReader::open(const std::string& path, const VideoReaderOptions& options) {
    close();
    mInput = std::make_unique<MediaInput>();
    if (!mInput->open(path)) {
        mInput.reset();
        return false;
    }
    return openStream(options);
}

bool VideoReader::openMemory(const uint8_t* data, size_t size, const std::string& name,
                             const VideoReaderOptions& options) {
    close();
    mInput = std::make_unique<MediaInput>();
    if (!mInput->openMemory(data, size, name)) {
        mInput.reset();
        return false;
    }
    return openStream(options);
}

bool VideoReader::open(std::unique_ptr<MediaInput> input, const VideoReaderOptions& options) {
    close();
    if (!input || input->context() == nullptr) {
        ZELogError("Media: no open input to read video from");
        return false;
    }
    mInput = std::move(input);
    return openStream(options);
}

bool VideoReader::openStream(const VideoReaderOptions& options) {
    const std::string& path = mInput->path();
    mOptions = options;
    mInput->describe(mInfo);
    mStreamIndex = mInput->selectStream(AVMEDIA_TYPE_VIDEO);
    if (mStreamIndex < 0) {
        mOpenError = "no video track";
        closeDecoder();
        return false;
    }
    mDecoder = mInput->openDecoder(mStreamIndex, options.decoderThreads, &mOpenError);
    mPacket = ffmpeg().av_packet_alloc();
    mReady = ffmpeg().av_frame_alloc();
    mPeek = ffmpeg().av_frame_alloc();
    if (!mDecoder || !mPacket || !mReady || !mPeek) {
        // A null decoder already has its reason in mOpenError from openDecoder; only when the
        // decoder exists was it the packet or a frame that could not be allocated.
        if (mDecoder) {
            ZELogError("Media: out of memory reading %s", path.c_str());
            mOpenError = "out of memory";
        }
        closeDecoder();
        return false;
    }

    const AVStream* st = mInput->context()->streams[mStreamIndex];
    // Takes the average rate, then the container's base rate, then 30 fps, skipping rates with a
    // zero or negative part because the rate is inverted below.
    const AVRational rate =
        st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate
        : st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0   ? st->r_frame_rate
                                                                 : AVRational{30, 1};
    // At 25 fps on a 1/90000 time base this is 3600 ticks. The minimum of 1 covers time bases
    // coarser than a frame, where rounding would give 0 and estimated times would stop advancing.
    mFrameTicks = std::max<int64_t>(1, ffmpeg().av_rescale_q(1, av_inv_q(rate), st->time_base));
    mOriginTicks = mInput->originTicks(mStreamIndex);
    mQuarterTurns = options.rotateUpright ? quarterTurnsForRotation(mInfo.rotation) : 0;
    mConverter.setOutput(options.pixelFormat, mQuarterTurns);
    return true;
}

// An odd number of quarter turns swaps width and height: 1920x1080 turned once is delivered as
// 1080x1920.
int VideoReader::outputWidth() const { return mQuarterTurns % 2 ? mInfo.height : mInfo.width; }

int VideoReader::outputHeight() const { return mQuarterTurns % 2 ? mInfo.width : mInfo.height; }

// Positive infinity becomes the upper limit, while NaN and negative infinity become 0, since
// rounding them to an integer has no defined result. With a 1/90000 time base and an origin of
// 126000, 2.5 seconds gives 225000 + 126000 = 351000. To turn a length into ticks, the origin has
// to be subtracted again.
int64_t VideoReader::toTicks(double seconds) const {
    if (!std::isfinite(seconds)) seconds = seconds > 0 ? kMaxSeconds : 0;
    seconds = std::clamp(seconds, -kMaxSeconds, kMaxSeconds);
    const AVRational tb = mInput->context()->streams[mStreamIndex]->time_base;
    return static_cast<int64_t>(std::llround(seconds * tb.den / tb.num)) + mOriginTicks;
}

MediaTime VideoReader::toTime(int64_t ticks) const {
    const AVRational tb = mInput->context()->streams[mStreamIndex]->time_base;
    return MediaTime((ticks - mOriginTicks) * tb.num, tb.den);
}

// Only the first failure is logged. The flag outlasts seeks and is cleared by closeDecoder.
void VideoReader::fail(const char* what) {
    if (!mFailed) ZELogError("Media: %s in %s", what, mInput ? mInput->path().c_str() : "");
    mFailed = true;
}

bool VideoReader::decodeNext(AVFrame* frame) {
    if (mFailed) return false;
    for (;;) {
        // Frames are taken out before packets are put in, so a packet is fed only when the decoder
        // reports EAGAIN.
        int r = ffmpeg().avcodec_receive_frame(mDecoder, frame);
        if (r >= 0) {
            int64_t ts = frame->best_effort_timestamp;
            // A frame without a time is placed one nominal frame after the previous one, so the
            // comparisons with a target still work.
            if (ts == AV_NOPTS_VALUE) ts = mHaveDecoded ? mLastDecodedPts + mFrameTicks : 0;
            frame->pts = ts;
            mLastDecodedPts = ts;
            mHaveDecoded = true;
            // A decoded frame ends the run of bad packets, so scattered damage does not add up to
            // a failure.
            mFeed.badPackets = 0;
            return true;
        }
        if (r == AVERROR_EOF || mDecoderDrained) {
            mDecoderDrained = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            fail("video decoding failed");
            return false;
        }
        // The decoder wants input but the demuxer has none left, so this is the end of the track
        // and not an error.
        if (mFeed.demuxerEnded) {
            mDecoderDrained = true;
            return false;
        }
        if (!mInput->feedDecoder(mDecoder, mPacket, mStreamIndex, mFeed)) {
            fail("too many undecodable video packets");
            return false;
        }
    }
}

bool VideoReader::fillReady() {
    if (mReadyValid) return true;
    // The peeked frame comes earlier than anything still in the decoder, so it must be used up
    // before decoding more.
    if (mPeekValid) {
        ffmpeg().av_frame_unref(mReady);
        ffmpeg().av_frame_move_ref(mReady, mPeek);
        mPeekValid = false;
        mReadyValid = true;
        return true;
    }
    mReadyValid = decodeNext(mReady);
    return mReadyValid;
}

bool VideoReader::fillPeek() {
    if (!mPeekValid) mPeekValid = decodeNext(mPeek);
    return mPeekValid;
}

// Replaces mReady until the frame after it starts later than target. With frames at 0, 40 and 80
// and a target of 79, mReady ends at 40 and mPeek holds 80. At the end of the track the last frame
// stays in mReady.
void VideoReader::advanceWhileBefore(int64_t target) {
    while (fillPeek() && mPeek->pts <= target) {
        ffmpeg().av_frame_unref(mReady);
        ffmpeg().av_frame_move_ref(mReady, mPeek);
        mPeekValid = false;
    }
}

void VideoReader::resetPosition() {
    ffmpeg().av_frame_unref(mReady);
    ffmpeg().av_frame_unref(mPeek);
    mReadyValid = mPeekValid = false;
    mHaveCurrent = false;
    mFeed.demuxerEnded = false;
    mDecoderDrained = false;
    // Drops frames from the old position and takes the decoder out of its drained state; without
    // it, nothing could be decoded after reaching the end.
    ffmpeg().avcodec_flush_buffers(mDecoder);
}

bool VideoReader::seekInternal(int64_t target) {
    AVFormatContext* ctx = mInput->context();
    const AVStream* st = ctx->streams[mStreamIndex];
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const bool canRewindByBytes = !(ctx->iformat->flags & AVFMT_NO_BYTE_SEEK);
    // A key-frame index in decode order, or a container searched by time stamps (MPEG-TS), can
    // land after the target or between key frames; such a landing is retried from further back,
    // and finally from the first byte of the file.
    int64_t backoff = std::max(mFrameTicks * 2, toTicks(1.0) - mOriginTicks);
    int64_t seekTs = target;
    bool rewind = false;
    for (int attempt = 0; attempt < kMaxSeekAttempts; ++attempt) {
        resetPosition();
        int r = rewind ? ffmpeg().av_seek_frame(ctx, mStreamIndex, 0, AVSEEK_FLAG_BYTE)
                       : ffmpeg().av_seek_frame(ctx, mStreamIndex, seekTs, AVSEEK_FLAG_BACKWARD);
        // Looking backward can fail when no key frame lies at or before the time, so the seek is
        // repeated without that restriction.
        if (r < 0 && !rewind) r = ffmpeg().av_seek_frame(ctx, mStreamIndex, seekTs, 0);
        if (r < 0) {
            ZELogError("Media: cannot seek %s: %s", mInput->path().c_str(),
                       MediaInput::errorText(r).c_str());
            return false;
        }
        const bool got = fillReady();
        if (mFailed) return false;
        // After a rewind there is nothing further back to try, so the first frame is accepted even
        // if it starts after the target.
        if ((got && mReady->pts <= target) || rewind) break;
        if (seekTs <= start) {
            if (!canRewindByBytes) break;
            rewind = true;
            continue;
        }
        seekTs = std::max(start, target - backoff);
        backoff *= 2;
    }
    // Running out of attempts is not itself a failure: a ready frame is used even if it starts
    // late, and only having none ends the seek.
    if (!mReadyValid) {
        ZELogError("Media: no video frame found in %s", mInput->path().c_str());
        return false;
    }
    advanceWhileBefore(target);
    return !mFailed;
}

// Needs a valid mReady. With it at 10 s and a target of 14 s, an indexed key frame at 12 s makes
// seeking worthwhile; if the nearest one before the target is at 8 s, seeking would only decode
// the same frames again.
bool VideoReader::seekCheaperThanDecoding(int64_t target) const {
    AVStream* st = mInput->context()->streams[mStreamIndex];
    const int idx = ffmpeg().av_index_search_timestamp(st, target, AVSEEK_FLAG_BACKWARD);
    if (idx >= 0) {
        const AVIndexEntry* entry = ffmpeg().avformat_index_get_entry(st, idx);
        if (entry) return entry->timestamp > mReady->pts;
    }
    return target - mReady->pts > toTicks(kForwardDecodeSeconds) - mOriginTicks;
}

bool VideoReader::deliver(SampleBuffer& out) {
    if (!fillReady()) return false;
    if (!mConverter.convert(mReady, out.pixels)) {
        fail("video frame conversion failed");
        return false;
    }
    out.pts = toTime(mReady->pts);
    out.duration = toTime(mFrameTicks);
    out.pcm.clear();
    out.frameCount = 0;
    mHaveCurrent = true;
    // The time is read before the unref below, which resets the frame's fields. readFrameAt later
    // compares targets with it to tell whether the delivered frame still applies.
    mCurrentPts = mReady->pts;
    ffmpeg().av_frame_unref(mReady);
    mReadyValid = false;
    return true;
}

// Leaves the found frame in mReady without converting it, so the next read delivers it.
bool VideoReader::seek(double seconds) {
    if (!isValid()) return false;
    return seekInternal(toTicks(seconds));
}

bool VideoReader::readNextFrame(SampleBuffer& out) {
    if (!isValid()) return false;
    return deliver(out);
}

VideoReader::FrameResult VideoReader::readFrameAt(double seconds, SampleBuffer& out) {
    if (!isValid()) return FrameResult::Error;
    const int64_t target = toTicks(seconds);
    // The delivered frame can be kept or decoded onward from only when the target is not before
    // it; earlier targets and a first request go to the seek below.
    if (mHaveCurrent && target >= mCurrentPts) {
        if (!fillReady())  // past the last frame: it stays shown
            return mFailed ? FrameResult::Error : FrameResult::SameFrame;
        // The next frame starts after the target, so the delivered one still covers it. mReady is
        // kept for a later call.
        if (mReady->pts > target) return FrameResult::SameFrame;
        if (!seekCheaperThanDecoding(target)) {
            advanceWhileBefore(target);
            if (mFailed) return FrameResult::Error;
            return deliver(out) ? FrameResult::NewFrame : FrameResult::Error;
        }
    }
    if (!seekInternal(target)) return FrameResult::Error;
    return deliver(out) ? FrameResult::NewFrame : FrameResult::Error;
}

}  // namespace Tolvane::Core
