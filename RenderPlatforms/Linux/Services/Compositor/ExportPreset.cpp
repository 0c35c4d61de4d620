/*
 * Maps a preset number to an enum value, and that value to a name or to encoder settings. apply()
 * derives the bit rate from the settings' width, height and frameRate, so these must be filled in
 * before it is called; it changes only encoderPreset and videoBitRate.
 */
#include "RenderPlatforms/Linux/Services/Compositor/ExportPreset.h"

namespace Tolvane::Core {

ExportPreset ExportPresets::fromValue(int value) {
    switch (value) {
        case 0:
            return ExportPreset::Low;
        case 2:
            return ExportPreset::Highest;
        case 3:
            return ExportPreset::Passthrough;
        default:
            return ExportPreset::Medium;
    }
}

const char* ExportPresets::name(ExportPreset preset) {
    switch (preset) {
        case ExportPreset::Low:
            return "LowQuality";
        case ExportPreset::Highest:
            return "HighestQuality";
        case ExportPreset::Passthrough:
            return "Passthrough";
        default:
            return "MediumQuality";
    }
}

void ExportPresets::apply(ExportPreset preset, MovieWriterSettings& settings) {
    // The first factor is a double, so the whole product is computed in double and cannot overflow
    // an int. 1920 x 1080 at 30 gives 62,208,000, about 15.5 Mbit/s at Medium.
    const double pixelsPerSecond = double(settings.width) * settings.height * settings.frameRate;
    switch (preset) {
        case ExportPreset::Low:
            settings.encoderPreset = "veryfast";
            settings.videoBitRate = int64_t(pixelsPerSecond * 0.08);
            break;
        case ExportPreset::Highest:
        case ExportPreset::Passthrough:
            settings.encoderPreset = "medium";
            settings.videoBitRate = int64_t(pixelsPerSecond * 0.5);
            break;
        default:
            settings.encoderPreset = "veryfast";
            settings.videoBitRate = int64_t(pixelsPerSecond * 0.25);
            break;
    }
    // 16 x 16 at 10 frames per second gives about 204 bit/s at Low, which is raised to 20000 here.
    if (settings.videoBitRate < kMinimumVideoBitRate) settings.videoBitRate = kMinimumVideoBitRate;
}

}  // namespace Tolvane::Core
