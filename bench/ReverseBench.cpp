// Reversal speed at 1280x720: frames per second appear as items_per_second. The floor is one
// decode plus one encode of the same clip (BM_DecodeThenEncode): the reversal decodes and encodes
// twice (the intermediate file and the output), so about half the floor's rate is its natural
// mark. The passes are also measured alone to show where the time goes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "BenchClip.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReverseFirstPass.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReverseSecondPass.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReversedSound.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLReverseVideo.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

namespace {

// Every benchmark here handles the whole clip once per iteration, so each reports iterations times
// this count as its items; 10 iterations give 600 frames.
constexpr int kClipFrames = 60;

MovieWriterSettings settings720p() { return clipSettings(); }

// The clip, with a second of sound per 30 frames.
const std::string& clip() {
    // Written once per process, on first use. Sound is switched on only in this local copy of the
    // settings, so settings720p() itself stays as clipSettings() gives it for the floor's writer.
    static const std::string path = [] {
        MovieWriterSettings settings = settings720p();
        settings.audio = true;
        return writeClip("reverse720p.mp4", kClipFrames, settings);
    }();
    return path;
}

// The floor handles pictures only: no sound is read from the clip or appended to the output.
void BM_DecodeThenEncode(benchmark::State& state) {
    if (clip().empty()) return state.SkipWithError("cannot write the clip");
    const std::string out = TempDirectory::filePath("reverse-floor.mp4");
    SampleBuffer frame;
    for (auto _ : state) {
        // A new reader and writer per iteration put opening both files into the measured time.
        // Finishing is inside the loop too, so frames the encoder still holds are counted.
        VideoReader reader;
        MovieWriter writer;
        if (!reader.open(clip()) || !writer.open(out, settings720p())) {
            return state.SkipWithError("cannot open");
        }
        while (reader.readNextFrame(frame)) writer.appendVideoFrame(frame.pixels, frame.pts);
        if (!writer.finish()) return state.SkipWithError("cannot finish");
    }
    state.SetItemsProcessed(state.iterations() * kClipFrames);
}
BENCHMARK(BM_DecodeThenEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reverse(benchmark::State& state) {
    if (clip().empty()) return state.SkipWithError("cannot write the clip");
    const std::string out = TempDirectory::filePath("reverse-out.mp4");
    for (auto _ : state) {
        auto tool = TLReverseVideo::create(clip(), out);
        // The completion callback captures these locals by reference, so an iteration must not end
        // before the callback has run; the wait below ensures that.
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        tool->exportAsynchronously(
            [&] {
                // Setting the flag under the mutex means the waiter either sees it already set or
                // is woken for it, even when the export ends before the wait begins. Notifying
                // while still holding the lock keeps the waiter from returning and destroying the
                // condition variable during the call.
                std::lock_guard<std::mutex> lock(mutex);
                done = true;
                changed.notify_all();
            },
            nullptr);
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done; });
        // The flag says only that the export has ended; the status tells whether it succeeded.
        if (tool->status() != TLReverseVideo::kStatusCompleted) {
            return state.SkipWithError("the reversal failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kClipFrames);
}
// The main thread mostly sleeps in the wait while the export runs elsewhere, so its CPU time would
// make the reversal look almost free; wall time is what counts.
BENCHMARK(BM_Reverse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReverseFirstPass(benchmark::State& state) {
    if (clip().empty()) return state.SkipWithError("cannot write the clip");
    const std::string intermediate = TempDirectory::filePath("reverse-intermediate.mp4");
    // Nothing here sets this flag, so the pass is left to run to its end.
    std::atomic<bool> cancelled{false};
    for (auto _ : state) {
        // Each iteration starts with an empty result and writes to the same intermediate path
        // again.
        ReverseIntermediate result;
        ReverseFirstPass pass(cancelled);
        if (pass.run(clip(), intermediate, nullptr, result) != ReversePassOutcome::Done) {
            return state.SkipWithError("the first pass failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kClipFrames);
}
BENCHMARK(BM_ReverseFirstPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReverseSecondPass(benchmark::State& state) {
    if (clip().empty()) return state.SkipWithError("cannot write the clip");
    const std::string intermediate = TempDirectory::filePath("reverse-intermediate2.mp4");
    const std::string out = TempDirectory::filePath("reverse-out2.mp4");
    std::atomic<bool> cancelled{false};
    // The first pass runs once, untimed, to make the input of the second. Every timed iteration
    // reads this same result and intermediate file, so the second pass has to leave both usable
    // for the next one.
    ReverseIntermediate result;
    ReverseFirstPass first(cancelled);
    if (first.run(clip(), intermediate, nullptr, result) != ReversePassOutcome::Done) {
        return state.SkipWithError("the first pass failed");
    }
    ReversedSound sound;
    // The clip's sound is also read once before the loop, so this figure leaves out the cost of
    // reading it, unlike that of the whole reversal.
    sound.read(clip(), cancelled);
    for (auto _ : state) {
        ReverseSecondPass pass(cancelled);
        if (pass.run(result, sound, out, nullptr) != ReversePassOutcome::Done) {
            return state.SkipWithError("the second pass failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kClipFrames);
}
BENCHMARK(BM_ReverseSecondPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
