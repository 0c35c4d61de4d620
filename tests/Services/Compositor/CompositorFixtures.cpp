/*
 * Produces small sound, animation and image files for tests and measures media files by decoding
 * them again. The writers take a path, which scratch can supply, and generate their content from a
 * few numbers, so a test can work out the expected result by hand. The measuring functions open
 * their own reader on each call and share no state with the writers. Failure shows in the return
 * value, except in the tone writer, which returns nothing.
 */
#include "CompositorFixtures.h"

#include <gif_lib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Render/Sources/ImageLoader.h"
#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

using namespace Tolvane::Core;

namespace CompositorTest {

namespace {

// Emits the low byte first, as WAV needs. Masking keeps the low 16 bits, so a negative sample
// comes out in two's complement: -2 becomes FE FF.
void put16(FILE* f, int v) {
    const uint8_t b[2] = {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)};
    fwrite(b, 1, 2, f);
}
void put32(FILE* f, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    fwrite(b, 1, 4, f);
}

}  // namespace

std::string scratch(const std::string& name) {
    // The atomic counter gives each call in the process its own prefix, so equal names don't
    // collide, even across threads.
    static std::atomic<int> counter{0};
    const std::string path = TempDirectory::filePath(std::to_string(++counter) + "-" + name);
    unlink(path.c_str());
    return path;
}

void writeToneWav(const std::string& path, double seconds, double amplitude, double hz) {
    const int rate = 44100;
    const uint32_t frames = uint32_t(std::lround(seconds * rate));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of format chunk and 8
    // of data header make 36. One second has 44100 frames of 4 bytes, so 176400 + 36 = 176436.
    put32(f, 36 + frames * 4);
    fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, 2);
    put32(f, rate);
    put32(f, rate * 4);
    put16(f, 4);
    put16(f, 16);
    fwrite("data", 1, 4, f);
    put32(f, frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const int v = int(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * i / rate)));
        // Left and right get the same sample.
        put16(f, v);
        put16(f, v);
    }
    std::fclose(f);
}

bool writeSolidGif(const std::string& path, int width, int height,
                   const std::vector<GifFrame>& frames) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) return false;
    EGifSetGifVersion(gif, true);
    // The palette has eight entries, a power of two as giflib requires; unused ones stay black.
    std::vector<GifColorType> colours(8, GifColorType{0, 0, 0});
    for (size_t i = 0; i < frames.size() && i < 8; ++i) {
        colours[i] = GifColorType{frames[i].r, frames[i].g, frames[i].b};
    }
    ColorMapObject* map = GifMakeMapObject(8, colours.data());
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR;
    std::vector<GifPixelType> row(size_t(width), 0);
    for (size_t i = 0; ok && i < frames.size(); ++i) {
        // The control block must precede the image it times.
        if (frames[i].delay >= 0) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
            gcb.DelayTime = frames[i].delay;
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            GifByteType bytes[4];
            const size_t n = EGifGCBToExtension(&gcb, bytes);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), bytes) != GIF_ERROR;
        }
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
        // Indices wrap with the palette, so a ninth frame is drawn in the first frame's colour.
        std::fill(row.begin(), row.end(), GifPixelType(i % 8));
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, row.data(), width) != GIF_ERROR;
    }
    GifFreeMapObject(map);
    // Closing comes first in the condition so that the handle is released even after an earlier
    // write failed.
    return EGifCloseFile(gif, &error) != GIF_ERROR && ok;
}

bool writeSolidPng(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                   uint8_t a) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
    return ImageLoader::instance()->saveToImage(pixels.data(), width, height, width * 4, path,
                                                false);
}

// Squares of both channels are pooled before the root, so a sine of amplitude 0.5 in both gives
// about 0.354. A file that opens but has no samples in the window gives 0, not -1.
double soundLevel(const std::string& path, double from, double to) {
    AudioReader reader;
    if (!reader.open(path)) return -1;
    SampleBuffer block;
    double sum = 0;
    int64_t count = 0;
    while (reader.readNext(block)) {
        const float* s = reinterpret_cast<const float*>(block.pcm.data());
        const double blockStart = block.pts.seconds();
        for (int i = 0; i < block.frameCount; ++i) {
            const double t = blockStart + double(i) / 44100.0;
            // The window is half-open, so adjoining windows never count a sample twice.
            if (t < from || t >= to) continue;
            sum += double(s[2 * i]) * s[2 * i] + double(s[2 * i + 1]) * s[2 * i + 1];
            count += 2;
        }
    }
    return count > 0 ? std::sqrt(sum / double(count)) : 0.0;
}

std::vector<int> pixelAt(const std::string& path, double seconds, int x, int y) {
    VideoReader reader;
    if (!reader.open(path)) return {};
    SampleBuffer frame;
    if (reader.readFrameAt(seconds, frame) == VideoReader::FrameResult::Error) return {};
    // Coordinates beyond the decoded picture give an empty result, like a failed read.
    if (x >= frame.pixels.width() || y >= frame.pixels.height()) return {};
    const uint8_t* p = frame.pixels.row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool pictureSize(const std::string& path, int& width, int& height) {
    VideoReader reader;
    // On failure width and height keep the caller's values.
    if (!reader.open(path)) return false;
    width = reader.outputWidth();
    height = reader.outputHeight();
    return true;
}

}  // namespace CompositorTest
