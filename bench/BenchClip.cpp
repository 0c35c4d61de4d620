/*
 * Paints a synthetic moving picture and encodes a run of such pictures, with optional constant
 * sound, into a movie file. writeClip opens the writer, then for each picture repaints one shared
 * frame and appends it with its slice of sound, and finishes last; a failed step yields an empty
 * path.
 */
#include "BenchClip.h"

#include <cstdint>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"

using namespace Tolvane::Core;

namespace TolvaneBench {

void paintClipFrame(PixelBuffer& frame, int k) {
    for (int y = 0; y < frame.height(); ++y) {
        uint8_t* p = frame.row(y);
        for (int x = 0; x < frame.width(); ++x, p += 4) {
            // The casts wrap modulo 256, so the gradient repeats: x + y = 300 at k = 0 stores 44,
            // and each next picture shifts it by 8.
            p[0] = uint8_t(x + y + 8 * k);
            p[1] = uint8_t((x * 3 + k * 5) ^ y);
            p[2] = uint8_t(y * 2 - k * 3);
            p[3] = 255;
        }
    }
}

MovieWriterSettings clipSettings() {
    MovieWriterSettings s;
    s.width = kClipWidth;
    s.height = kClipHeight;
    s.frameRate = kClipFps;
    return s;
}

std::string writeClip(const std::string& name, int frames, const MovieWriterSettings& settings) {
    const std::string path = TempDirectory::filePath(name);
    MovieWriter writer;
    PixelBuffer frame;
    if (path.empty() || !frame.allocate(settings.width, settings.height, PixelFormat::BGRA) ||
        !writer.open(path, settings)) {
        return std::string();
    }
    const int fps = static_cast<int>(settings.frameRate);
    // Whole sound frames per picture: 44100 Hz at 30 fps gives 1470.
    const int soundFrames = settings.audioInputSampleRate / fps;
    std::vector<float> sound;
    if (settings.audio) sound.assign(size_t(soundFrames) * settings.audioInputChannels, 0.1f);
    for (int k = 0; k < frames; ++k) {
        paintClipFrame(frame, k);
        if (!writer.appendVideoFrame(frame, MediaTime(k, fps))) return std::string();
        if (settings.audio && !writer.appendAudio(sound.data(), soundFrames)) return std::string();
    }
    return writer.finish() ? path : std::string();
}

}  // namespace TolvaneBench
