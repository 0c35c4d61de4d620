// A list of video files played one after the other as one source, as an application describes
// it. The durations in the list, not the real lengths of the files, decide which file covers a
// time: file i covers [sum of the durations before it, that sum + its duration).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvane::Core {

struct VideoData {
    std::string path;
    double duration = 0;  // seconds of the sequence this file covers
};

struct VideoSequenceData {
    int32_t width = 0;     // 0 or less: taken from the first file
    int32_t height = 0;    // 0 or less: taken from the first file
    int32_t rotation = 0;  // display rotation in degrees
    double fps = 0;        // 0 or less: taken from the first file
    std::vector<VideoData> videos;

    // False for an empty list. When size or rate is missing, opens the first file (no GL
    // context) and fills in place what is missing, and the rotation; false when that file is
    // missing or has no video. When all three are given, true without opening anything.
    bool isVideoValid();
    // The sum of the durations in the list.
    double duration() const;
};

}  // namespace Tolvane::Core
