// One decoded sample of a track with its time: a picture for video, a block of interleaved PCM
// for audio. Readers fill a caller-owned SampleBuffer and reuse its memory on the next read.
#pragma once

#include <cstdint>
#include <vector>

#include "Render/Foundation/MediaTime.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

struct SampleBuffer {
    MediaTime pts;       // presentation time
    MediaTime duration;  // how long the sample lasts; invalid when the file does not tell

    PixelBuffer pixels;  // video: the decoded picture

    std::vector<uint8_t> pcm;  // audio: interleaved samples in the reader's output format
    int frameCount = 0;        // audio: samples per channel held in pcm
};

}  // namespace Tolvane::Core
