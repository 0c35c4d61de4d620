// One slot of the ring between the export's render thread and its encoder thread: a picture and
// the block of mixed audio written with it.
#pragma once

#include <cstdint>
#include <vector>

#include "RenderPlatforms/Linux/Services/Export/FrameFinish.h"
#include "RenderPlatforms/Linux/Services/Media/FrameRing.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

struct ExportFrame {
    int64_t frame = 0;         // the template frame drawn into pixels
    PixelBuffer pixels;        // the picture, top row first once finish is applied
    FrameFinish finish;        // what the encoder thread still does to pixels
    std::vector<float> audio;  // interleaved stereo samples
    int audioFrames = 0;       // samples per channel held in audio
};

using ExportFrameQueue = FrameRing<ExportFrame>;

}  // namespace Tolvane::Core
