// Small inputs of the compositor tests, made at test time: WAV tones, GIFs of solid frames,
// watermark PNGs, and measurements of written files (sound level, picture colour).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CompositorTest {

// A stereo 16-bit 44100 Hz WAV of a sine of the amplitude (0..1) lasting seconds.
void writeToneWav(const std::string& path, double seconds, double amplitude, double hz = 440.0);

struct GifFrame {
    uint8_t r, g, b;
    int delay;  // hundredths of a second; -1 writes no graphic control block
};
// A GIF of solid frames of width x height.
bool writeSolidGif(const std::string& path, int width, int height,
                   const std::vector<GifFrame>& frames);

// A PNG of one straight-alpha colour (R, G, B, A).
bool writeSolidPng(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                   uint8_t a);

// Root mean square of the first audio track (44100 Hz stereo float) between two times; -1 when
// the file has no sound.
double soundLevel(const std::string& path, double from, double to);

// B, G, R, A of the pixel (x, y) of the frame shown at seconds; empty when nothing decodes.
std::vector<int> pixelAt(const std::string& path, double seconds, int x, int y);
// Size of the decoded pictures.
bool pictureSize(const std::string& path, int& width, int& height);

// A fresh scratch path inside the process's private temporary folder.
std::string scratch(const std::string& name);

}  // namespace CompositorTest
