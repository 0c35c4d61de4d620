// Decoding and encoding speed of the media layer at 1280x720: frames per second appear as
// items_per_second. The clip decoded is written by the bench itself with the project's writer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

using namespace Tolvane::Core;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 30;
constexpr int kClipFrames = 90;

// A moving diagonal gradient with a little texture, so the encoder has real work to do.
void paintFrame(PixelBuffer& frame, int k) {
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = frame.row(y);
        for (int x = 0; x < kWidth; ++x, p += 4) {
            const int t = x + y + 8 * k;
            p[0] = uint8_t(t);
            p[1] = uint8_t((x * 3 + k * 5) ^ y);
            p[2] = uint8_t(y * 2 - k * 3);
            p[3] = 255;
        }
    }
}

MovieWriterSettings settings720p() {
    MovieWriterSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.frameRate = kFps;
    s.videoBitRate = 4000000;
    return s;
}

const std::string& clip() {
    static const std::string path = [] {
        const std::string p = TempDirectory::filePath("bench720p.mp4");
        MovieWriter writer;
        PixelBuffer frame;
        if (p.empty() || !frame.allocate(kWidth, kHeight, PixelFormat::BGRA) ||
            !writer.open(p, settings720p()))
            return std::string();
        for (int k = 0; k < kClipFrames; ++k) {
            paintFrame(frame, k);
            if (!writer.appendVideoFrame(frame, MediaTime(k, kFps))) return std::string();
        }
        return writer.finish() ? p : std::string();
    }();
    return path;
}

void BM_DecodeH264ToBgra720p(benchmark::State& state) {
    VideoReaderOptions options;
    options.decoderThreads = static_cast<int>(state.range(0));
    VideoReader reader;
    if (clip().empty() || !reader.open(clip(), options)) {
        state.SkipWithError("cannot prepare the clip");
        return;
    }
    SampleBuffer frame;
    int64_t frames = 0;
    for (auto _ : state) {
        if (!reader.readNextFrame(frame)) {
            reader.seek(0);
            if (!reader.readNextFrame(frame)) {
                state.SkipWithError("decoding failed");
                return;
            }
        }
        benchmark::DoNotOptimize(frame.pixels.data());
        ++frames;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_DecodeH264ToBgra720p)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_EncodeBgraToH264_720p(benchmark::State& state) {
    std::vector<PixelBuffer> frames(8);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].allocate(kWidth, kHeight, PixelFormat::BGRA);
        paintFrame(frames[i], int(i));
    }
    MovieWriterSettings s = settings720p();
    s.encoderThreads = static_cast<int>(state.range(0));
    MovieWriter writer;
    const std::string path = TempDirectory::filePath("bench-encode.mp4");
    if (!writer.open(path, s)) {
        state.SkipWithError("cannot open the writer");
        return;
    }
    int64_t k = 0;
    for (auto _ : state) {
        if (!writer.appendVideoFrame(frames[k % frames.size()], MediaTime(k, kFps))) {
            state.SkipWithError("encoding failed");
            return;
        }
        ++k;
    }
    // The frames still in the encoder's look-ahead are part of the cost.
    if (!writer.finish()) state.SkipWithError("finishing failed");
    state.SetItemsProcessed(k);
}
BENCHMARK(BM_EncodeBgraToH264_720p)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
