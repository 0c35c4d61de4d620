// Everything a video compositor has been told and has learnt about its input: the state that
// the export, the frame writers and the retry read. Sizes are in pixels, times are output times
// (0 is the start of the output, which shows timeRange.start of the input) except timeRange.
#pragma once

#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Compositor/AffineTransform.h"
#include "RenderPlatforms/Linux/Services/Compositor/MediaTimeRange.h"
#include "RenderPlatforms/Linux/Services/Compositor/MusicSegmentPlanner.h"
#include "RenderPlatforms/Linux/Services/Compositor/WatermarkOverlay.h"

namespace Tolvane::Core {

struct CompositorSettings {
    std::string input;   // the file in use: the video, or the GIF until it is converted
    std::string output;  // where the result goes
    bool isGif = false;
    bool retry = false;  // re-encode and export again once when the export fails retryably
    float outputVolume = 1.0f;
    int frameRate = 0;     // output frames per second; 0 for a GIF until it is converted
    int gifFrameRate = 0;  // a GIF's rate, taken as frameRate once it is converted

    double renderWidth = 0, renderHeight = 0;
    double gifWidth = 0, gifHeight = 0;
    MediaTimeRange timeRange;  // the part of the input used; its duration is the output's
    AffineTransform renderTransform;
    std::string metaString;  // "description" metadata; empty writes none

    WatermarkList watermarks;
    std::vector<MusicSegment> musics;
    // One volume per sound track of the input, each track mixed at its own; 0 or less leaves
    // that track out.
    std::vector<float> inputVolumes;

    // Facts of the video input, for deciding whether a stream copy leaves everything unchanged.
    int naturalWidth = 0, naturalHeight = 0;
    AffineTransform preferredTransform;
    MediaTime inputDuration{0, 1};
};

}  // namespace Tolvane::Core
