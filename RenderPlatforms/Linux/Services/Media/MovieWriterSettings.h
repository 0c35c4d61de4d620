// What a MovieWriter writes: an H.264 (libx264, yuv420p) video track and optionally an AAC
// 44100 Hz stereo track (or that sound track alone) in an MP4, M4V, M4A or QuickTime file with
// its index at the front.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

// MP4 (ISO base media), M4V and M4A (Apple's MP4 profiles), MOV (QuickTime).
enum class MovieContainer { MP4, M4V, M4A, MOV };

// Numbered like the platform writer status that callers test against.
enum class MovieWriterStatus { Unknown = 0, Writing = 1, Completed = 2, Failed = 3, Cancelled = 4 };

struct MovieWriterSettings {
    MovieContainer container = MovieContainer::MP4;
    // The container a file name asks for: ".mov" QuickTime, ".m4v" M4V, ".m4a" M4A, anything
    // else MP4 (letter case aside).
    static MovieContainer containerForPath(const std::string& path);

    // False writes the sound track alone (audio must be true; the picture settings are unused).
    bool video = true;

    // Picture size; odd values are rounded down to even (4:2:0 chroma needs even sizes), and
    // frames of another size are scaled to it.
    int width = 0;
    int height = 0;
    // Nominal frames per second: a hint to the encoder's rate control, the default key-frame
    // spacing, and the length of the last frame when finish() is given no end time.
    double frameRate = 30;
    // Average video bit rate in bit/s; 0 picks width x height x frameRate x 0.25.
    int64_t videoBitRate = 0;
    // Frames from one key frame to the next; 0 picks about two seconds, 1 makes every frame a
    // key frame (cheap to read backwards).
    int keyFrameInterval = 0;
    PixelFormat inputFormat = PixelFormat::BGRA;  // of frames given as raw pointers
    // Clockwise display rotation in degrees stored in the track (players turn the picture).
    double rotation = 0;
    // "description" metadata of the file; empty writes none.
    std::string description;
    // Metadata of the video track (FFmpeg's names: "language", "handler_name"...); entries the
    // container has no place for are dropped by it.
    std::vector<std::pair<std::string, std::string>> videoTrackMetadata;
    // libx264 speed preset and threads (0: chosen from the machine, fewer where the process may
    // start few more: CodecThreadFit).
    std::string encoderPreset = "veryfast";
    int encoderThreads = 0;

    bool audio = false;
    // The interleaved 32-bit float samples given to appendAudio; they are resampled to the
    // track's 44100 Hz stereo.
    int audioInputSampleRate = 44100;
    int audioInputChannels = 2;
    int64_t audioBitRate = 64000;
};

}  // namespace Tolvane::Core
