// Second pass of a reversal: reads the intermediate movie of the first pass backwards in windows
// (ReverseWindowPlan), and writes each window's frames newest first with mirrored times into the
// output movie, with the clip's sound written by blocks in reverse order beside them.
//
// Mirrored times: with frames at t0 < t1 < ... < tN-1 and the video ending at D, frame k is
// written at D - t(k+1) (tN being D), so the last frame comes first at 0, every frame keeps its
// own duration, and the output lasts D like the clip.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReverseIntermediate.h"

namespace Tolvane::Core {

class ReversedSound;

class ReverseSecondPass {
public:
    static constexpr int64_t kAudioBitRate = 128000;
    // The output keeps the clip's video data rate, and at least the writer's usual rate for its
    // size, but never less than this: tiny pictures at a fraction of a bit per pixel would lose
    // whole frames to skipped blocks.
    static constexpr int64_t kMinimumBitRate = 1000000;
    static constexpr double kBitsPerPixel = 0.25;

    // Called after each frame written, with the time in seconds at which it ends in the output.
    using FrameReport = std::function<void(double seconds)>;

    explicit ReverseSecondPass(const std::atomic<bool>& cancelled);

    // Writes the output movie (MPEG-4 with H.264, and AAC when the sound is not empty). Nothing
    // is left at outputPath when the pass fails or is cancelled.
    ReversePassOutcome run(const ReverseIntermediate& clip, const ReversedSound& sound,
                           const std::string& outputPath, const FrameReport& report);
    const std::string& error() const { return mError; }

private:
    ReversePassOutcome fail(const std::string& message);
    // Whether a frame read back at `seconds` is frame `index` of the clip.
    bool isFrame(const ReverseIntermediate& clip, size_t index, double seconds) const;

    const std::atomic<bool>& mCancelled;
    std::vector<SampleBuffer> mWindow;  // the decoded frames of one window, oldest first
    std::string mError;
};

}  // namespace Tolvane::Core
