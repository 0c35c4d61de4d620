// Clips and helpers of the reversal tests. Clips are written at test time with the project's
// writer (odd sizes, which it cannot write, with FFmpeg's command-line tool). Frame k of a clip
// is painted in a colour that codes k with steps of 52 levels per channel, so that it is still
// told apart after the three encodings and colour conversions a reversal puts it through.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tolvane/TLReverseVideo.h"
#include "tolvane/ZEError.h"

namespace ReverseTest {

constexpr int kFps = 30;
// Frames whose numbers the colour code tells apart.
constexpr int kCodedFrames = 125;

// The colour of frame k (B, G, R bytes) and the frame number of a BGRA pixel (-1 when no code
// lies within 20 levels).
void frameColour(int k, uint8_t bgr[3]);
int frameNumberOf(const uint8_t* bgra);

// Frames at the given times (in 1/30 s) with frame colours; optionally a sound whose pitch
// rises linearly from 300 Hz to 300 + 600 x seconds Hz over the clip.
void writeClip(const std::string& path, const std::vector<int>& times30, int end30, bool risingTone,
               int width = 64, int height = 48);
// 0, 1, ..., frames - 1.
std::vector<int> evenTimes(int frames);
// A clip of width x height (odd allowed) with `frames` frame colours, H.264 4:4:4, no sound.
void writeOddSizedClip(const std::string& path, int width, int height, int frames);
// A WAV file of one second of 440 Hz stereo tone.
void writeWav(const std::string& path);

// Decoded pictures of a movie, in order: their frame numbers (centre colour) and times.
struct Frames {
    std::vector<int> numbers;
    std::vector<double> seconds;
    int width = 0;
    int height = 0;
};
Frames readFrames(const std::string& path);

// Mean frequency of a sound's first channel between two times, from its zero crossings.
double measuredPitch(const std::string& path, double from, double to);

// What one export of TLReverseVideo reported.
struct Outcome {
    int completions = 0;
    bool completedOnCallingThread = false;  // as when the export cannot start
    std::vector<float> progress;
    int status = 0;
    std::optional<ZEError> error;
};
// Runs an export to its end. onProgress, when given, runs on the main queue with each report
// (after it is recorded) and may act on the tool.
using ProgressAction = std::function<void(TLReverseVideo& tool, float progress)>;
Outcome reverse(const std::string& input, const std::string& output,
                const ProgressAction& onProgress = nullptr);

// Entries of the process's private temporary folder whose name starts with the prefix.
std::vector<std::string> tempEntries(const std::string& prefix);

}  // namespace ReverseTest
