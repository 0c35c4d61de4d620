// What the first pass of a reversal hands to the second: the intermediate movie, in which every
// frame is a key frame, with the times of its frames, and the clip's last frame already decoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"

namespace Tolvane::Core {

enum class ReversePassOutcome { Done, Failed, Cancelled };

struct ReverseIntermediate {
    std::string path;
    int width = 0;  // size of the pictures, turned upright
    int height = 0;
    double frameRate = 30;      // nominal frames per second of the clip
    int64_t sourceBitRate = 0;  // video data rate of the clip in bit/s; 0 when unknown

    // Presentation times of the frames written, in `timescale` units counted from the first
    // frame (so the first is 0), strictly increasing.
    std::vector<int64_t> frameTimes;
    int32_t timescale = 0;
    // End of the last frame on the same clock: the length of the video.
    int64_t end = 0;

    // The clip's last frame as decoded from the input: the second pass writes it first, without
    // reading it back from the intermediate file.
    SampleBuffer lastFrame;

    size_t frameCount() const { return frameTimes.size(); }
};

}  // namespace Tolvane::Core
