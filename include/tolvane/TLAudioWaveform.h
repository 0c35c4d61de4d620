// TLAudioWaveform: a sound file's waveform drawn as a picture, through the engine's waveform
// summary (one minimum/maximum pair per 512 samples and channel, read in the background).
//
// The picture is width x height, opaque: the background dark grey (0x20), the waveform light blue
// (0x40, 0xC0, 0xFF). Column x covers the sound from x / width to (x + 1) / width of its length;
// it is filled from the row of the largest level to the row of the smallest, over all channels,
// where level v lies on row round((1 - v) x (height - 1) / 2) (1 at the top, -1 at the bottom).
#pragma once

#include <optional>
#include <string>

#include "tolvane/TLTemplate.h"

class TLAudioWaveform {
public:
    static constexpr int kSamplesPerThumbSample = 512;

    // Nullopt, with a log line, for a file without readable sound or a size below 1 x 1 or beyond
    // the limits of a picture (TLLimits::kPicture).
    static std::optional<TLImage> draw(const std::string& audioPath, int width, int height);
    // Writes the picture as a PNG file; false, with a log line, on failure.
    static bool writePng(const TLImage& image, const std::string& path);
};
