// Decoding and encoding speed of the media layer at 1280x720: frames per second appear as
// items_per_second. The clip decoded is written by the bench itself with the project's writer.
#include <benchmark/benchmark.h>

#include "BenchClip.h"

#include <cstdint>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

namespace {

constexpr int kWidth = kClipWidth;
constexpr int kHeight = kClipHeight;
constexpr int kFps = kClipFps;
constexpr int kClipFrames = 90;

MovieWriterSettings settings720p() {
    MovieWriterSettings s = clipSettings();
    s.videoBitRate = 4000000;
    return s;
}

const std::string& clip() {
    // The static is initialised on the first call, so the clip is written once per process and
    // both thread counts decode the same file. An empty path means that writing failed, which
    // callers must test for.
    static const std::string path = writeClip("bench720p.mp4", kClipFrames, settings720p());
    return path;
}

void BM_DecodeH264ToBgra720p(benchmark::State& state) {
    VideoReaderOptions options;
    options.decoderThreads = static_cast<int>(state.range(0));
    VideoReader reader;
    // This first call to clip() comes before the timed loop, which keeps the writing out of the
    // decoding figure.
    if (clip().empty() || !reader.open(clip(), options)) {
        state.SkipWithError("cannot prepare the clip");
        return;
    }
    SampleBuffer frame;
    int64_t frames = 0;
    for (auto _ : state) {
        // A failed read is first taken as the end of the clip: rewind and try once more, and only
        // a second failure is an error. With 90 frames, the 91st iteration is the first to rewind,
        // and that seek is timed along with the decoding.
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
    // Eight pictures are painted ahead so that painting is not timed.
    std::vector<PixelBuffer> frames(8);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].allocate(kWidth, kHeight, PixelFormat::BGRA);
        paintClipFrame(frames[i], int(i));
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
        // The pictures repeat but the timestamps must keep rising: k = 8 reuses picture 0 at time
        // 8 / kFps.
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
// Rates use wall time, since the calling thread's CPU time would leave out work done on encoder
// threads.
BENCHMARK(BM_EncodeBgraToH264_720p)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
