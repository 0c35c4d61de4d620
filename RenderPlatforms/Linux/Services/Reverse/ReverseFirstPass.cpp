#include "RenderPlatforms/Linux/Services/Reverse/ReverseFirstPass.h"

#include <algorithm>
#include <utility>

#include "Render/Log/corelog/ZELog.h"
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
        const int64_t baseFrame = av_rescale_q(1, av_inv_q(stream->r_frame_rate), clock);
        if (baseFrame > 0) end = lastFrameTime + baseFrame;
    }
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const int64_t recorded = start + stream->duration - input.originTicks(index);
        end = std::max(end, av_rescale_q(recorded, stream->time_base, clock));
    }
    return end;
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
    if (!reader.open(input, options)) return fail("cannot read a video track of " + input);

    out = ReverseIntermediate();
    out.path = intermediatePath;
    out.width = reader.outputWidth();
    out.height = reader.outputHeight();
    out.frameRate = reader.info().fps > 0 ? reader.info().fps : kFallbackFrameRate;
    out.sourceBitRate = reader.info().bitRate;

    MovieWriterSettings settings;
    settings.width = out.width;
    settings.height = out.height;
    settings.frameRate = out.frameRate;
    settings.keyFrameInterval = 1;
    settings.videoBitRate =
        std::max(kMinimumIntermediateBitRate,
                 static_cast<int64_t>(double(out.width) * out.height * out.frameRate *
                                      kIntermediateBitsPerPixel));
    settings.encoderPreset = kIntermediatePreset;
    MovieWriter writer;
    if (!writer.open(intermediatePath, settings)) {
        return fail("cannot start the intermediate file: " + writer.errorMessage());
    }

    SampleBuffer frame;
    int64_t origin = 0;
    int64_t lastDuration = 0;
    while (reader.readNextFrame(frame)) {
        if (mCancelled.load()) {
            writer.cancel();
            return ReversePassOutcome::Cancelled;
        }
        if (out.frameTimes.empty()) {
            origin = frame.pts.value;
            out.timescale = frame.pts.timescale;
        }
        const int64_t t = frame.pts.value - origin;
        if (frame.pts.timescale != out.timescale ||
            (!out.frameTimes.empty() && t <= out.frameTimes.back())) {
            ZELogWarn("Reverse: frame at %.6f s of %s skipped: its time does not follow the last",
                      frame.pts.seconds(), input.c_str());
            continue;
        }
        if (!writer.appendVideoFrame(frame.pixels, MediaTime(t, out.timescale))) {
            if (writer.status() != MovieWriterStatus::Writing) {
                return fail("writing the intermediate file failed: " + writer.errorMessage());
            }
            continue;  // a frame the writer refused; the file goes on without it
        }
        out.frameTimes.push_back(t);
        lastDuration = ticksOn(frame.duration, out.timescale);
        std::swap(frame, out.lastFrame);
        if (report) report(double(t) / out.timescale);
    }
    if (mCancelled.load()) {
        writer.cancel();
        return ReversePassOutcome::Cancelled;
    }
    if (!reader.isValid()) {
        writer.cancel();
        return fail("decoding the video of " + input + " failed");
    }
    if (out.frameTimes.empty()) {
        writer.cancel();
        return fail("no video frame could be decoded from " + input);
    }
    if (lastDuration <= 0) lastDuration = static_cast<int64_t>(out.timescale / out.frameRate);
    out.end = videoEnd(input, out.timescale, out.frameTimes.back() + origin, lastDuration) - origin;
    if (!writer.finish(MediaTime(out.end, out.timescale))) {
        return fail("cannot complete the intermediate file: " + writer.errorMessage());
    }
    return ReversePassOutcome::Done;
}

}  // namespace Tolvane::Core
