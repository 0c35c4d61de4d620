// The compositor's export presets and what each means for our encoder. The preset number is the
// one applications pass to finish():
//   0 low:         libx264 "veryfast", average bit rate width x height x fps x 0.08
//   1 medium:      libx264 "veryfast", width x height x fps x 0.25 (the movie writer's default)
//   2 highest:     libx264 "medium",   width x height x fps x 0.5
//   3 passthrough: the input's streams are copied untouched when the output would be the same
//                  as the input (whole range, own size, rate and transform, no watermark, no
//                  music, input sound at volume 1); otherwise encoded as "highest"
//   any other number (negative ones too) is "medium".
// No preset goes below kMinimumVideoBitRate: x264 cannot open at a few hundred bits per second,
// which the formulas give for tiny pictures at low rates (a small GIF).
#pragma once

#include "RenderPlatforms/Linux/Services/Media/MovieWriterSettings.h"

namespace Tolvane::Core {

constexpr int64_t kMinimumVideoBitRate = 20000;

enum class ExportPreset { Low = 0, Medium = 1, Highest = 2, Passthrough = 3 };

class ExportPresets {
public:
    static ExportPreset fromValue(int value);
    // The preset's name as the platform's export presets are known ("LowQuality"...).
    static const char* name(ExportPreset preset);
    // Sets the encoder preset and bit rate for a picture of the settings' size and rate.
    static void apply(ExportPreset preset, MovieWriterSettings& settings);
};

}  // namespace Tolvane::Core
