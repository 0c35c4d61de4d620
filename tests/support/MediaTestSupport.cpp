/*
 * Writes movies whose frames carry their own number as a colour, and reads files back so that a
 * test can tell which frames it got. writeTestMovie paints its frames with frameColour,
 * readVideoFrames decodes a file, and frameNumberOf searches the same colours to turn a pixel back
 * into a number. Writing and reading thus share one formula, whose steps must stay distinguishable
 * after lossy coding. The command and file readers show failure as an empty result.
 */
#include "support/MediaTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "Render/Common/JsonAllocator.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

using namespace Tolvane::Core;

namespace MediaTest {

// Frame 0 has G 8 and R 250, frame 59 has G 244 and R 14. Numbers above 61 do not fit: frame 62
// would need G 256, more than a byte holds.
Bgr frameColour(int k) { return Bgr{60, 8 + 4 * k, 250 - 4 * k}; }

int frameNumberOf(const uint8_t* p) {
    int best = -1;
    // Starting one above the tolerance makes 6 the largest error accepted. Neighbouring colours
    // differ by only 4, so several frames may pass and the smallest error decides: B 60, G 21, R
    // 237 is 1 away from frame 3 and 3 away from frame 4, so the answer is 3.
    int bestError = kColourTolerance + 1;
    for (int k = 0; k < kFrames; ++k) {
        const Bgr c = frameColour(k);
        const int error =
            std::max({std::abs(p[0] - c.b), std::abs(p[1] - c.g), std::abs(p[2] - c.r)});
        if (error < bestError) {
            bestError = error;
            best = k;
        }
    }
    return best;
}

int frameNumberOf(const PixelBuffer& picture) {
    // Besides an empty picture, a quadrant picture gives -1 too, as its centre pixel is white.
    if (picture.empty()) return -1;
    return frameNumberOf(picture.row(picture.height() / 2) + (picture.width() / 2) * 4);
}

std::string tempFile(const std::string& name) { return TempDirectory::filePath(name); }

// A failed ASSERT returns from this function only; the calling test runs on unless it checks for
// the failure itself.
void writeTestMovie(const std::string& path, const MovieOptions& options) {
    MovieWriterSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.frameRate = double(options.timescale) / options.frameTicks;
    settings.videoBitRate = 400000;
    settings.rotation = options.rotation;
    // The tone goes out in blocks of 44100 / 30 = 1470 samples, one per frame, which keep step
    // with the pictures only at the default rate.
    settings.audio = options.audio && options.timescale == kFps && options.frameTicks == 1;
    settings.keyFrameInterval = options.keyFrameInterval;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, settings)) << writer.errorMessage();

    PixelBuffer frame;
    ASSERT_TRUE(frame.allocate(options.width, options.height, PixelFormat::BGRA));
    const int samplesPerFrame = 44100 / kFps;
    std::vector<float> tone(static_cast<size_t>(samplesPerFrame) * 2);
    for (int k = 0; k < options.frames; ++k) {
        if (options.quadrants) {
            for (int y = 0; y < options.height; ++y) {
                for (int x = 0; x < options.width; ++x) {
                    const bool right = x >= options.width / 2;
                    const bool bottom = y >= options.height / 2;
                    uint8_t* p = frame.row(y) + x * 4;
                    const uint8_t bgra[4][4] = {
                        {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
                    // Bottom adds 2 and right adds 1, so a bottom-left pixel takes entry 2, blue.
                    std::copy(bgra[(bottom ? 2 : 0) + (right ? 1 : 0)],
                              bgra[(bottom ? 2 : 0) + (right ? 1 : 0)] + 4, p);
                }
            }
        } else {
            const Bgr c = frameColour(options.firstFrame + k);
            frame.fill(uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 255);
        }
        ASSERT_TRUE(writer.appendVideoFrame(
            frame, MediaTime(int64_t(k) * options.frameTicks, options.timescale)))
            << writer.errorMessage();
        if (settings.audio) {
            for (int i = 0; i < samplesPerFrame; ++i) {
                // Time counts from the start of the movie, not of the block, so the sine runs on
                // without a jump between blocks.
                const double t = double(k * samplesPerFrame + i) / 44100.0;
                const float v = kToneAmplitude * float(std::sin(2 * M_PI * kToneHz * t));
                tone[2 * i] = v;
                tone[2 * i + 1] = v;
            }
            ASSERT_TRUE(writer.appendAudio(tone.data(), samplesPerFrame,
                                           MediaTime(int64_t(k) * samplesPerFrame, 44100)))
                << writer.errorMessage();
        }
    }
    // The end lies one frame length after the last start: 60 frames at 30 fps start at 0 to 59/30
    // s and end at 2 s.
    ASSERT_TRUE(
        writer.finish(MediaTime(int64_t(options.frames) * options.frameTicks, options.timescale)))
        << writer.errorMessage();
}

std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

bool probeWithFFprobe(const std::string& path, JsonDocument& out) {
    const std::string json = runCommand(
        "ffprobe -v error -count_frames -show_streams -show_format -of json '" + path + "'");
    out.Parse(json.c_str());
    // Empty output, as when the command cannot run, is a parse error and gives false.
    return !out.HasParseError() && out.IsObject();
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> folderEntries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    // Names come in the order readdir gives them, which is not sorted.
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    return names;
}

std::vector<Tolvane::Core::PixelBuffer> readVideoFrames(const std::string& path) {
    std::vector<Tolvane::Core::PixelBuffer> frames;
    Tolvane::Core::VideoReader reader;
    if (!reader.open(path)) return frames;
    Tolvane::Core::SampleBuffer sample;
    while (reader.readNextFrame(sample)) {
        frames.emplace_back();
        // The same sample is filled again on the next turn, so each frame gets a buffer of its
        // own.
        frames.back().copyFrom(sample.pixels);
    }
    return frames;
}

}  // namespace MediaTest
