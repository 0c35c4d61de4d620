#include "RenderPlatforms/Linux/Services/Reverse/ReverseFirstPass.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

namespace Tolvane::Core {

namespace {
// Nominal frame rate of clips whose container names none.
constexpr double kFallbackFrameRate = 30;

// A time of a frame duration on the clock of the frame times (the reader uses one clock per
// track, so this is normally the value as it stands).
int64_t ticksOn(const MediaTime& duration, int32_t timescale) {
    if (!duration.isValid() || duration.value <= 0) return 0;
    if (duration.timescale == timescale) return duration.value;
    return static_cast<int64_t>(static_cast<__int128>(duration.value) * timescale /
                                duration.timescale);
}
// The end of a clip's video, on the clock of the video reader's frame times (ticks of
// 1/timescale s counted from the start of the file): the end the container records for the
// track, or one frame of the track's base rate after the last frame, whichever is later. The
// base rate is the finest step between frames, the better guess for the last frame of a
// variable-rate clip than its average rate; and a track whose first frames are decoded ahead
// of time (B-frames) may record an end short of its last frame.
int64_t videoEnd(const std::string& path, int32_t timescale, int64_t lastFrameTime,
                 int64_t fallbackDuration) {
    int64_t end = lastFrameTime + std::max<int64_t>(1, fallbackDuration);
    MediaInput input;
    if (!input.open(path)) return end;
    const int index = input.firstStream(AVMEDIA_TYPE_VIDEO);
    if (index < 0) return end;
    const AVStream* stream = input.context()->streams[index];
    const AVRational clock{1, timescale};
    if (stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0) {
        const int64_t baseFrame = ffmpeg().av_rescale_q(1, av_inv_q(stream->r_frame_rate), clock);
        if (baseFrame > 0) end = lastFrameTime + baseFrame;
    }
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const int64_t recorded = start + stream->duration - input.originTicks(index);
        end = std::max(end, ffmpeg().av_rescale_q(recorded, stream->time_base, clock));
    }
    return end;
}

// The metadata of the clip's first video track, as the demuxer reads it.
std::vector<std::pair<std::string, std::string>> videoTrackMetadata(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    MediaInput input;
    if (!input.open(path)) return entries;
    const int index = input.firstStream(AVMEDIA_TYPE_VIDEO);
    if (index < 0) return entries;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = ffmpeg().av_dict_get(input.context()->streams[index]->metadata, "", entry,
                                         AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        entries.emplace_back(entry->key, entry->value);
    }
    return entries;
}

}  // namespace

ReversePassOutcome ReverseFirstPass::fail(const std::string& message) {
    mError = message;
    ZELogError("Reverse: %s", message.c_str());
    return ReversePassOutcome::Failed;
}

ReversePassOutcome ReverseFirstPass::run(const std::string& input,
                                         const std::string& intermediatePath,
                                         const FrameReport& report, ReverseIntermediate& out) {
    mError.clear();
    VideoReaderOptions options;
    options.pixelFormat = PixelFormat::BGRA;
    options.rotateUpright = true;
    VideoReader reader;
    if (!reader.open(input, options)) {
        const std::string& detail = reader.openError();
        return fail("cannot read a video track of " + input +
                    (detail.empty() ? "" : ": " + detail));
    }

    out = ReverseIntermediate();
    out.path = intermediatePath;
    out.width = reader.outputWidth();
    out.height = reader.outputHeight();
    out.frameRate = kFrameRate;
    out.timescale = kTimescale;
    out.sourceBitRate = reader.info().bitRate;
    const double clipFrameRate = reader.info().fps > 0 ? reader.info().fps : kFallbackFrameRate;

    MovieWriterSettings settings;
    settings.width = out.width;
    settings.height = out.height;
    settings.frameRate = kFrameRate;
    settings.keyFrameInterval = 1;
    settings.videoBitRate = std::max(kMinimumIntermediateBitRate,
                                     static_cast<int64_t>(double(out.width) * out.height *
                                                          kFrameRate * kIntermediateBitsPerPixel));
    settings.encoderPreset = kIntermediatePreset;
    settings.videoTrackMetadata = videoTrackMetadata(input);
    MovieWriter writer;
    if (!writer.open(intermediatePath, settings)) {
        return fail("cannot start the intermediate file: " + writer.errorMessage());
    }

    // `current` is the clip's frame on screen; `shown` the one the intermediate showed last.
    SampleBuffer frame, current, shown;
    bool haveCurrent = false;
    int64_t origin = 0;        // the clip's first frame time, on the clip's clock
    int32_t clipClock = 0;     // ticks per second of the clip's frame times
    int64_t lastClipTime = 0;  // of `current`, from the first frame
    int64_t lastDuration = 0;
    int64_t next = 0;  // the intermediate frame to write next
    bool failed = false;
    // Writes `current` as every intermediate frame before `until` (on the intermediate clock);
    // true when it wrote any. A long still frame is many frames: a cancellation stops it too.
    auto showUntil = [&](int64_t until) {
        bool wrote = false;
        const int64_t step = kTimescale / kFrameRate;
        for (; !failed && !mCancelled.load() && next * step < until; ++next) {
            if (!writer.appendVideoFrame(current.pixels, MediaTime(next * step, kTimescale))) {
                failed = true;
                break;
            }
            out.frameTimes.push_back(next * step);
            wrote = true;
            if (report) report(double(next * step) / kTimescale);
        }
        return wrote;
    };
    const auto onIntermediateClock = [&](int64_t clipTime) {
        return ffmpeg().av_rescale_q(clipTime, AVRational{1, clipClock}, AVRational{1, kTimescale});
    };

    while (reader.readNextFrame(frame)) {
        if (mCancelled.load()) {
            writer.cancel();
            return ReversePassOutcome::Cancelled;
        }
        if (!haveCurrent) {
            origin = frame.pts.value;
            clipClock = frame.pts.timescale;
        }
        const int64_t t = frame.pts.value - origin;
        if (frame.pts.timescale != clipClock || (haveCurrent && t <= lastClipTime)) {
            ZELogWarn("Reverse: frame at %.6f s of %s skipped: its time does not follow the last",
                      frame.pts.seconds(), input.c_str());
            continue;
        }
        if (haveCurrent && showUntil(onIntermediateClock(t))) std::swap(shown, current);
        if (failed) break;
        std::swap(current, frame);
        haveCurrent = true;
        lastClipTime = t;
        lastDuration = ticksOn(current.duration, clipClock);
    }
    if (mCancelled.load()) {
        writer.cancel();
        return ReversePassOutcome::Cancelled;
    }
    if (!failed && !reader.isValid()) {
        writer.cancel();
        return fail("decoding the video of " + input + " failed");
    }
    if (!failed && !haveCurrent) {
        writer.cancel();
        return fail("no video frame could be decoded from " + input);
    }
    if (!failed) {
        if (lastDuration <= 0) lastDuration = static_cast<int64_t>(clipClock / clipFrameRate);
        const int64_t end =
            videoEnd(input, clipClock, lastClipTime + origin, lastDuration) - origin;
        // The clip's last frame is shown to its end (never, when it starts after the last
        // tick before the end). The first frame always shows at 0.
        out.end = std::max<int64_t>(onIntermediateClock(end), 1);
        if (showUntil(out.end)) std::swap(shown, current);
    }
    if (mCancelled.load()) {
        writer.cancel();
        return ReversePassOutcome::Cancelled;
    }
    if (failed) {
        if (writer.status() != MovieWriterStatus::Writing) {
            return fail("writing the intermediate file failed: " + writer.errorMessage());
        }
        writer.cancel();
        return fail("the intermediate file refused a frame");
    }
    std::swap(out.lastFrame, shown);
    if (!writer.finish(MediaTime(out.end, kTimescale))) {
        return fail("cannot complete the intermediate file: " + writer.errorMessage());
    }
    return ReversePassOutcome::Done;
}

}  // namespace Tolvane::Core
