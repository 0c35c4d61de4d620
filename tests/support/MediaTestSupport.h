// Shared helpers of the media tests: test movies written with the project's own writer, the
// colour code of their frames, and ffprobe as an independent judge of the files.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/MediaTime.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace MediaTest {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFps = 30;
constexpr int kFrames = 60;
constexpr double kToneHz = 440.0;
constexpr float kToneAmplitude = 0.5f;
// H.264 with 4:2:0 chroma and the YUV round trip move solid colours by a few levels.
constexpr int kColourTolerance = 6;

struct Bgr {
    int b, g, r;
};

// Frame k of the test movie is a solid colour that codes k in steps of 4 (G rises, R falls).
Bgr frameColour(int k);
// The frame number whose colour is nearest to the pixel, or -1 when none is within tolerance.
int frameNumberOf(const uint8_t* bgra);
// The frame number of the picture's centre pixel (BGRA).
int frameNumberOf(const Tolvane::Core::PixelBuffer& picture);

struct MovieOptions {
    int width = kWidth;
    int height = kHeight;
    int frames = kFrames;
    // Frame k is painted with the colour of frame firstFrame + k.
    int firstFrame = 0;
    double rotation = 0;
    bool audio = true;
    int keyFrameInterval = 0;  // 0: the writer's default
    // Quadrant picture instead of solid colours: top-left red, top-right green, bottom-left
    // blue, bottom-right white (BGRA), to see where a turned picture's corners go.
    bool quadrants = false;
    // Frame k starts at k x frameTicks / timescale seconds (30000 and 1001 give 29.97 fps);
    // the tone assumes the default rate, so other rates are written without audio.
    int timescale = kFps;
    int frameTicks = 1;
};

// Writes the test movie with MovieWriter; fails the current test on error.
void writeTestMovie(const std::string& path, const MovieOptions& options = MovieOptions());
// Path of a file name inside the process's private temporary folder.
std::string tempFile(const std::string& name);

// Output of a shell command (stdout), or empty on failure.
std::string runCommand(const std::string& command);
// ffprobe's JSON description of the streams (frames counted by decoding) and the format.
bool probeWithFFprobe(const std::string& path, Tolvane::Core::JsonDocument& out);

std::vector<uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const uint8_t* data, size_t size);
bool fileExists(const std::string& path);
// Names of the entries of a folder (no "." and "..").
std::vector<std::string> folderEntries(const std::string& dir);
// Every video frame of the file, decoded in order (BGRA); empty when it cannot be opened.
std::vector<Tolvane::Core::PixelBuffer> readVideoFrames(const std::string& path);

}  // namespace MediaTest
