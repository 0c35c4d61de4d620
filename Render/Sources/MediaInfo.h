// What a media file holds, as read from its container without decoding pictures.
#pragma once

#include <cstdint>
#include <string>

#include "Render/Foundation/MediaTime.h"

namespace Tolvane::Core {

struct MediaInfo {
    bool hasVideo = false;
    bool hasAudio = false;

    // First video track.
    int width = 0;  // stored (natural) size, before the display rotation
    int height = 0;
    double fps = 0;          // nominal frame rate; 0 when the file does not tell
    int64_t frameCount = 0;  // 0 when the container does not tell
    int64_t bitRate = 0;     // estimated data rate of the video track in bit/s; 0 when unknown
    float pixelAspectRatio = 1.0f;
    // Clockwise display rotation in degrees, in (-180, 180]: 90 means the stored picture must be
    // turned a quarter clockwise to be shown upright (a portrait phone video).
    double rotation = 0;
    // The display matrix as the affine transform (a, b, c, d, tx, ty) that maps a stored pixel
    // (x, y) to (a x + c y + tx, b x + d y + ty); identity when the file has none.
    double transform[6] = {1, 0, 0, 1, 0, 0};
    std::string videoCodec;

    // Audio tracks in the file (0 without sound); the values below are those of the first.
    int audioTrackCount = 0;
    int audioSampleRate = 0;
    int audioChannels = 0;
    std::string audioCodec;

    // Length of the file in seconds (0 when unknown), and the same as a rational in the
    // container's own timescale.
    double duration = 0;
    MediaTime durationTime;
};

}  // namespace Tolvane::Core
