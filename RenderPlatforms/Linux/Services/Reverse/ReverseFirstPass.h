// First pass of a reversal: decodes the first video track of a clip, turned upright, and
// re-encodes it forwards into an intermediate movie in which every frame is a key frame, so that
// the second pass can start decoding at any frame. The intermediate runs at a constant 60 frames
// per second from the clip's first frame to its end: frame k, at k/60 s, shows the clip's frame
// on screen at that time (a 30 fps clip shows each frame twice, a variable-rate clip comes out
// even, frames of a faster clip between two ticks are not shown). The clip's video track
// metadata (language, handler name and the like) goes to the intermediate file's track.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "RenderPlatforms/Linux/Services/Reverse/ReverseIntermediate.h"

namespace Tolvane::Core {

class ReverseFirstPass {
public:
    // Bits per pixel and frame of the intermediate file: all its frames are key frames, which
    // need about four times the bits of an ordinary stream (0.25) to keep the same quality.
    static constexpr double kIntermediateBitsPerPixel = 1.0;
    // Small pictures get at least this many bits per second, so that they too keep their
    // colours through the extra encoding.
    static constexpr int64_t kMinimumIntermediateBitRate = 4000000;
    // The intermediate file is read back once; the fastest encoder preset costs the least.
    static constexpr const char* kIntermediatePreset = "ultrafast";
    // Frames per second of the intermediate file (and so of the reversed video).
    static constexpr int kFrameRate = 60;
    // The intermediate file's clock: ticks per second, a whole number per frame.
    static constexpr int32_t kTimescale = 60000;

    // Called after each frame written, with its time in seconds from the clip's first frame.
    using FrameReport = std::function<void(double seconds)>;

    explicit ReverseFirstPass(const std::atomic<bool>& cancelled) : mCancelled(cancelled) {}

    // Writes the intermediate file of `input` at intermediatePath and describes it in `out`.
    // Cancelled when the flag is raised between frames (nothing is left at intermediatePath
    // then, nor after a failure).
    ReversePassOutcome run(const std::string& input, const std::string& intermediatePath,
                           const FrameReport& report, ReverseIntermediate& out);
    // Why the pass failed.
    const std::string& error() const { return mError; }

private:
    ReversePassOutcome fail(const std::string& message);

    const std::atomic<bool>& mCancelled;
    std::string mError;
};

}  // namespace Tolvane::Core
