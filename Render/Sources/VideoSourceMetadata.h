// The description of a moving-picture source: size, length, rate, rotation, colour format.
// A plain record copied by value.
#pragma once

#include <cstdint>

#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/ColorFormat.h"

namespace Tolvane::Core {

struct VideoSourceMetadata {
    // 2 four bytes per pixel, 1 three, 0 when the provider is not valid.
    ColorFormat colorFormat = ColorFormatNone;
    bool hasVideo = false;
    bool hasAudio = false;
    int32_t width = 0;
    int32_t height = 0;
    // Estimated bits per second of the video track.
    int64_t bitRate = 0;
    int64_t frameCount = 0;
    double fps = 0.0;
    // Clockwise display rotation in degrees.
    double rotation = 0.0;
    double duration = 0.0;
    TimeUnit timeBase;
    float pixelAspectRatio = 1.0f;
};

}  // namespace Tolvane::Core
