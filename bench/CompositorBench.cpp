// Speed of the video compositor on a 1280x720 clip, next to decoding the same frames alone and
// encoding them alone (items_per_second = frames per second). The compose run trims nothing,
// keeps the size, and lays a half-transparent full-frame watermark over half the output.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "BenchClip.h"
#include "Render/Sources/ImageLoader.h"
#include "RenderPlatforms/Linux/Services/Compositor/CompositionExporter.h"
#include "RenderPlatforms/Linux/Services/Compositor/CompositorInput.h"
#include "RenderPlatforms/Linux/Services/Compositor/ExportPreset.h"
#include "RenderPlatforms/Linux/Services/Compositor/FrameTransformer.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

namespace {

constexpr int kWidth = kClipWidth;
constexpr int kHeight = kClipHeight;
constexpr int kFps = kClipFps;
// At 30 frames per second this is one second of video, and every per-iteration frame count below
// rests on it.
constexpr int kClipFrames = 30;

// The source clip and the encode-only writer share these settings. The preset is applied last, so
// it has the final say over the fields it sets.
MovieWriterSettings outputSettings() {
    MovieWriterSettings s = clipSettings();
    ExportPresets::apply(ExportPreset::Medium, s);
    return s;
}

// The static is filled on the first call and kept for the whole process. Benchmarks call this
// before their timed loop, so writing the clip is not measured; an empty path makes them skip.
const std::string& clip() {
    static const std::string path =
        writeClip("compose-bench-720p.mp4", kClipFrames, outputSettings());
    return path;
}

const std::string& watermark() {
    static const std::string path = [] {
        const std::string p = TempDirectory::filePath("compose-bench-mark.png");
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = 255;
            // i / 4 is the pixel index and the remainder is its column: pixel 639 gets alpha 128,
            // pixel 640 gets 0, and pixel 1280 starts the next row at 128 again.
            pixels[i + 3] = (i / 4) % kWidth < kWidth / 2 ? 128 : 0;
        }
        return ImageLoader::instance()->saveToImage(pixels.data(), kWidth, kHeight, kWidth * 4, p,
                                                    false)
                   ? p
                   : std::string();
    }();
    return path;
}

void BM_DecodeOnly(benchmark::State& state) {
    if (clip().empty()) return state.SkipWithError("no clip");
    for (auto _ : state) {
        // A new reader each iteration puts the cost of opening the clip inside the measured time.
        VideoReader reader;
        SampleBuffer frame;
        reader.open(clip());
        // The cast keeps the division fractional: frame 15 is asked for at 0.5 s, where integer
        // division would give 0 for all 30 frames.
        for (int k = 0; k < kClipFrames; ++k) reader.readFrameAt(double(k) / kFps, frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kClipFrames);
}

void BM_EncodeOnly(benchmark::State& state) {
    if (clip().empty()) return state.SkipWithError("no clip");
    // Frames are decoded and copied into their own buffers before timing starts, so the loop below
    // measures no decoding.
    std::vector<PixelBuffer> frames(kClipFrames);
    VideoReader reader;
    reader.open(clip());
    for (int k = 0; k < kClipFrames; ++k) {
        SampleBuffer sample;
        reader.readNextFrame(sample);
        frames[k].copyFrom(sample.pixels);
    }
    const std::string out = TempDirectory::filePath("compose-bench-encode.mp4");
    for (auto _ : state) {
        MovieWriter writer;
        writer.open(out, outputSettings());
        for (int k = 0; k < kClipFrames; ++k)
            writer.appendVideoFrame(frames[k], MediaTime(k, kFps));
        // Finishing is timed too, so work the writer leaves until the end still counts.
        writer.finish();
    }
    state.SetItemsProcessed(state.iterations() * kClipFrames);
    unlink(out.c_str());
}

void BM_Compose(benchmark::State& state) {
    if (clip().empty() || watermark().empty()) return state.SkipWithError("no clip");
    CompositorSettings settings;
    CompositorInput::openVideo(settings, clip());
    settings.output = TempDirectory::filePath("compose-bench-out.mp4");
    // The range runs from 0 to 15/30, or 0.5 s, which is half the clip.
    settings.watermarks.addFile(watermark(),
                                MediaTimeRange(MediaTime(0, 1), MediaTime(kClipFrames / 2, kFps)));
    for (auto _ : state) {
        if (CompositionExporter::run(settings, 1) != ExportStatus::Completed)
            return state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * kClipFrames);
    unlink(settings.output.c_str());
}

// The CPU warp alone: a 720p frame turned a quarter and scaled into a 720 x 1280 frame.
void BM_WarpQuarterTurn(benchmark::State& state) {
    PixelBuffer src, dst;
    src.allocate(kWidth, kHeight, PixelFormat::BGRA);
    paintClipFrame(src, 0);
    FrameTransformer warp;
    // Taken as a, b, c, d, tx, ty, this maps (x, y) to (720 - y, x): corner (0, 0) lands on (720,
    // 0) and (1280, 720) on (0, 1280), filling the target exactly.
    warp.configure(AffineTransform{0, 1.0, -1.0, 0, kHeight, 0}, kHeight, kWidth);
    for (auto _ : state) {
        warp.draw(src, dst);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// Rates use wall-clock time, since CPU time of the benchmark thread alone would miss work done on
// other threads.
BENCHMARK(BM_WarpQuarterTurn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compose)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
