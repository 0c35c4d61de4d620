// The public description of one audio track: a plain value, copied in and out.
#pragma once

#include <string>

namespace Tolvane::Audio {

struct AudioTrackInfo {
    std::string id;          // generated when empty
    std::string path;        // any file FFmpeg can decode
    float startTime = 0.0f;  // seconds: where the used part of the file would start sounding
    float inPoint = 0.0f;    // seconds: from when the track sounds; not before startTime
    float outPoint = 0.0f;   // seconds: when the track stops; 0 or less follows the file
    float clipStart = -1.0f; // seconds into the file; negative means its start
    float clipEnd = -1.0f;   // seconds into the file; 0 or less means its end
    float gain = 1.0f;
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    float speed = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    float duration = 0.0f;   // length of the whole file, filled in when the track is added
    bool enabled = true;
};

}  // namespace Tolvane::Audio
