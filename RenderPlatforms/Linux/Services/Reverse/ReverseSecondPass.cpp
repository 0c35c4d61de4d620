/*
 * Writes the reversed movie from the back of the clip to its front. The last frame arrives already
 * decoded and goes out first; the others are read from the intermediate file window by window,
 * each window decoded forwards into mWindow and then written from its highest slot down. Each
 * picture is followed by enough sound to reach that picture's end, so both tracks advance
 * together. Once the writer is open, every exit before finish() cancels it first.
 */
#include "RenderPlatforms/Linux/Services/Reverse/ReverseSecondPass.h"

#include <algorithm>
#include <cmath>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReverseWindowPlan.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReversedSound.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReversedSoundWriter.h"

namespace Tolvane::Core {

// All slots for the largest window are created here, and each window reuses them from index 0. The
// flag is held by reference, so it must outlive this object.
ReverseSecondPass::ReverseSecondPass(const std::atomic<bool>& cancelled)
    : mCancelled(cancelled), mWindow(ReverseWindowPlan::kMaxWindowFrames) {}

ReversePassOutcome ReverseSecondPass::fail(const std::string& message) {
    mError = message;
    ZELogError("Reverse: %s", message.c_str());
    return ReversePassOutcome::Failed;
}

bool ReverseSecondPass::isFrame(const ReverseIntermediate& clip, size_t index,
                                double seconds) const {
    // The file stores the times on its own clock; a frame read back is frame `index` when it
    // lies nearer to that frame's time than to its neighbours'.
    const auto& t = clip.frameTimes;
    // With times 0, 1000, 2000 at 60000 ticks per second, frame 1 is accepted strictly between 500
    // and 1500 ticks. The first and last frames have no neighbour on one side, so that side is
    // open.
    const double ts = clip.timescale;
    const double lower = index > 0 ? (t[index - 1] + t[index]) / 2.0 / ts : -INFINITY;
    const double upper = index + 1 < t.size() ? (t[index] + t[index + 1]) / 2.0 / ts : INFINITY;
    return seconds > lower && seconds < upper;
}

ReversePassOutcome ReverseSecondPass::run(const ReverseIntermediate& clip,
                                          const ReversedSound& sound, const std::string& outputPath,
                                          const FrameReport& report) {
    mError.clear();
    const size_t count = clip.frameCount();
    // Later code relies on this check: count - 1 would wrap around for an empty clip, and the
    // timescale is a divisor.
    if (count == 0 || clip.timescale <= 0 || clip.lastFrame.pixels.empty()) {
        return fail("the intermediate file holds no frame");
    }

    MovieWriterSettings settings;
    settings.container = MovieContainer::M4V;
    settings.width = clip.width;
    settings.height = clip.height;
    settings.frameRate = clip.frameRate;
    // The largest of the three wins, so an unknown source rate of 0 has no effect. 160x120 at 60
    // frames per second gives 288000, which the minimum raises to 1000000.
    settings.videoBitRate = std::max(
        {kMinimumBitRate, clip.sourceBitRate,
         static_cast<int64_t>(double(clip.width) * clip.height * clip.frameRate * kBitsPerPixel)});
    settings.audio = !sound.empty();
    settings.audioInputSampleRate = ReversedSound::kSampleRate;
    settings.audioInputChannels = ReversedSound::kChannels;
    settings.audioBitRate = kAudioBitRate;
    MovieWriter writer;
    if (!writer.open(outputPath, settings)) {
        return fail("cannot start " + outputPath + ": " + writer.errorMessage());
    }
    ReversedSoundWriter soundWriter(sound, writer);

    const int64_t end = clip.end;
    const int32_t ts = clip.timescale;
    // Frame k is shown in the output from D - t(k+1) to D - t(k).
    auto writeFrame = [&](const PixelBuffer& picture, size_t k) {
        // The last frame has no successor, so the clip's end stands in. With times 0, 1000, 2000
        // and end 3000, frames 2, 1, 0 start at 0, 1000, 2000.
        const int64_t next = k + 1 < count ? clip.frameTimes[k + 1] : end;
        const int64_t stop = end - clip.frameTimes[k];
        if (!writer.appendVideoFrame(picture, MediaTime(end - next, ts))) return false;
        if (!soundWriter.writeUntil(MediaTime(stop, ts))) return false;
        if (report) report(double(stop) / ts);
        return true;
    };
    auto writerFailure = [&] {
        // Copied before cancel(), so the message does not depend on what cancelling does to the
        // writer.
        const std::string reason = writer.errorMessage();
        writer.cancel();
        return fail("writing " + outputPath + " failed" + (reason.empty() ? "" : ": " + reason));
    };
    auto cancelled = [&] {
        writer.cancel();
        return ReversePassOutcome::Cancelled;
    };

    // The clip's last frame, kept by the first pass, comes first.
    if (!writeFrame(clip.lastFrame.pixels, count - 1)) return writerFailure();

    if (count > 1) {
        VideoReader reader;
        if (!reader.open(clip.path)) {
            writer.cancel();
            return fail("cannot read the intermediate file " + clip.path);
        }
        const ReverseWindowPlan plan(clip.frameTimes, ts, clip.frameRate);
        // Exclusive end: frame count - 1 is already written. For 100 frames at an even 60 per
        // second the windows are 79 to 98, 59 to 78, 39 to 58, 19 to 38 and 0 to 18.
        size_t windowEnd = count - 1;
        while (windowEnd > 0) {
            if (mCancelled.load()) return cancelled();
            // The start is below windowEnd, so the loop always moves on and frameTimes[windowStart
            // + 1] exists.
            const size_t windowStart = plan.windowStart(windowEnd);
            // Every frame is a key frame, so decoding starts right at the window's first frame;
            // seeking between it and the next frame absorbs the rounding of the file's clock.
            const double seekSeconds =
                (clip.frameTimes[windowStart] + clip.frameTimes[windowStart + 1]) / 2.0 / ts;
            if (!reader.seek(seekSeconds)) {
                writer.cancel();
                return fail("cannot seek in the intermediate file " + clip.path);
            }
            const size_t frames = windowEnd - windowStart;
            for (size_t i = 0; i < frames; ++i) {
                SampleBuffer& slot = mWindow[i];
                // Checking each time stops the pass when a seek lands elsewhere or a frame is
                // missing; otherwise later pictures would be written under the wrong index.
                if (!reader.readNextFrame(slot) ||
                    !isFrame(clip, windowStart + i, slot.pts.seconds())) {
                    writer.cancel();
                    return fail("the intermediate file " + clip.path + " lost frame " +
                                std::to_string(windowStart + i));
                }
            }
            for (size_t i = frames; i-- > 0;) {
                if (mCancelled.load()) return cancelled();
                if (!writeFrame(mWindow[i].pixels, windowStart + i)) return writerFailure();
            }
            windowEnd = windowStart;
        }
    }

    if (mCancelled.load()) return cancelled();
    // Sound longer than the video still has blocks left after the last picture.
    if (!soundWriter.writeRest()) return writerFailure();
    if (!writer.finish(MediaTime(end, ts))) {
        return fail("cannot complete " + outputPath + ": " + writer.errorMessage());
    }
    return ReversePassOutcome::Done;
}

}  // namespace Tolvane::Core
