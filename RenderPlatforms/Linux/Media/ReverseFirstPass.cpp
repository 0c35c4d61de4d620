/*
 * Decodes a clip forwards and re-encodes it into an intermediate file, while recording the frame
 * times, the end time and the last picture in out. The VideoReader supplies upright BGRA frames
 * and fixes the size and rate given to the MovieWriter. Each frame the writer accepts adds one
 * entry to frameTimes, so the list matches the file frame for frame.
 */
#include "RenderPlatforms/Linux/Media/ReverseFirstPass.h"

#include <algorithm>
#include <utility>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Media/VideoReader.h"

namespace Tolvane::Core {

namespace {
// Nominal frame rate of clips whose container names none.
constexpr double kFallbackFrameRate = 30;

// A time of a frame duration on the clock of the frame times (the reader uses one clock per
// track, so this is normally the value as it stands).
int64_t ticksOn(const MediaTime& duration, int32_t timescale) {
    if (!duration.isValid() || duration.value <= 0) return 0;
    if (duration.timescale == timescale) return duration.value;
    // The product is taken in 128 bits because 64 could overflow. Example: 1001 ticks at 30000
    // become 1001 * 90000 / 30000 = 3003 on a 90000 clock.
    return static_cast<int64_t>(static_cast<__int128>(duration.value) * timescale /
                                duration.timescale);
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

    MovieWriterSettings settings;
    settings.width = out.width;
    settings.height = out.height;
    settings.frameRate = out.frameRate;
    // With an interval of 1 each picture can be decoded by itself, so reading them backwards needs
    // no run of earlier frames.
    settings.keyFrameInterval = 1;
    settings.videoBitRate = static_cast<int64_t>(double(out.width) * out.height * out.frameRate *
                                                 kIntermediateBitsPerPixel);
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
        // Until a frame has been accepted, each new one resets the origin, so the first in the
        // file lands at 0 even if the writer refused some before it.
        if (out.frameTimes.empty()) {
            origin = frame.pts.value;
            out.timescale = frame.pts.timescale;
        }
        const int64_t t = frame.pts.value - origin;
        // Times must strictly rise on one clock: after a frame at 3000, another at 3000 or 2000 is
        // dropped.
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
        // Comes after the last use of this frame's pixels and duration: from here on, frame holds
        // the previous picture, which the next read replaces.
        std::swap(frame, out.lastFrame);
        if (report) report(double(t) / out.timescale);
    }
    // A cancel may arrive during the read that ended the loop, after the check inside it.
    if (mCancelled.load()) {
        writer.cancel();
        return ReversePassOutcome::Cancelled;
    }
    // The loop ends in the same way for the end of the clip and for a decoding error; without this
    // test a broken clip would pass as a shorter one.
    if (!reader.isValid()) {
        writer.cancel();
        return fail("decoding the video of " + input + " failed");
    }
    if (out.frameTimes.empty()) {
        writer.cancel();
        return fail("no video frame could be decoded from " + input);
    }
    // A last frame without a usable duration gets one nominal frame, such as 90000 / 30 = 3000
    // ticks. The end then lies at least one tick past the last time.
    if (lastDuration <= 0) lastDuration = static_cast<int64_t>(out.timescale / out.frameRate);
    out.end = out.frameTimes.back() + std::max<int64_t>(1, lastDuration);
    if (!writer.finish(MediaTime(out.end, out.timescale))) {
        return fail("cannot complete the intermediate file: " + writer.errorMessage());
    }
    return ReversePassOutcome::Done;
}

}  // namespace Tolvane::Core
