// How many times faster than real time the track manager mixes eight stereo tracks at 44100 Hz,
// pulled in blocks the way the exporter pulls them (44100 / 30 samples per frame) and the way
// the device output pulls them (2048). The "x_realtime" counter is seconds of audio mixed per
// second of wall time.
//
// Beside it, in the same run, a plain mixing loop does the same work on the decoded samples held
// in memory (looped reads from each track's in point, a gain with linear fades, a sum per
// block): the engine's rate divided by the loop's is its share of plain code. A third row reads
// the same tracks' files alone, as the read-ahead does, to show the decoding's share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Audio/AudioFileReader.h"
#include "Audio/AudioReaderSource.h"
#include "Audio/AudioSubsectionReader.h"
#include "Audio/AudioTrackManager.h"
#include "AudioTestFileWriter.h"

using namespace Tolvane::Audio;

namespace {

constexpr int kTracks = 8;
constexpr double kRate = 44100.0;
constexpr float kTemplateSeconds = 10.0f;

// Track t's file: two seconds of a sine of 220 (t + 1) Hz, written once.
std::string trackFile(int t) {
    AudioTestFiles::FileFormat format;
    const double frequency = 220.0 * (t + 1);
    return AudioTestFiles::cachedFile(
        "bench-" + std::to_string(t) + ".wav", format, static_cast<int64_t>(kRate * 2),
        [frequency](int, int64_t i) {
            return 0.1f * static_cast<float>(
                              std::sin(2 * M_PI * frequency * static_cast<double>(i) / kRate));
        });
}

std::unique_ptr<AudioTrackManager> makeManager(int blockSize) {
    auto manager = std::make_unique<AudioTrackManager>();
    for (int t = 0; t < kTracks; ++t) {
        const std::string path = trackFile(t);
        AudioTrackInfo info;
        info.path = path;
        info.loop = true;
        info.startTime = 0.25f * t;
        info.inPoint = 0.25f * t;
        info.gain = 0.9f;
        info.fadeInTime = 0.5f;
        info.fadeOutTime = 0.5f;
        if (manager->addTrack(info).empty()) return nullptr;
    }
    manager->setTotalLength(kTemplateSeconds);
    manager->prepareToPlay(blockSize, kRate);
    return manager;
}

void BM_MixEightTracks(benchmark::State& state) {
    const int blockSize = static_cast<int>(state.range(0));
    auto manager = makeManager(blockSize);
    if (manager == nullptr) {
        state.SkipWithError("could not build the tracks");
        return;
    }
    AudioBuffer<float> buffer(2, blockSize);
    const int blocks = static_cast<int>(kRate * kTemplateSeconds) / blockSize;
    for (auto _ : state) {
        manager->setPosition(0);
        manager->start();
        for (int b = 0; b < blocks; ++b)
            manager->getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, blockSize));
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * blocks * blockSize / kRate,
                           benchmark::Counter::kIsRate);
}

// The read-ahead's share of the work alone: every track's looped file read through its reader
// source in chunks of the given size, as the read-ahead thread reads it.
void BM_ReadEightTracks(benchmark::State& state) {
    const int chunk = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<AudioReaderSource>> sources;
    for (int t = 0; t < kTracks; ++t) {
        const std::string path = trackFile(t);
        auto* reader = new AudioFileReader(path);
        auto* subsection = new AudioSubsectionReader(reader, 0, reader->lengthInSamples, true);
        sources.push_back(std::make_unique<AudioReaderSource>(subsection, true));
        sources.back()->setLooping(true);
    }
    AudioBuffer<float> buffer(2, chunk);
    const int chunks = static_cast<int>(kRate * kTemplateSeconds) / chunk;
    for (auto _ : state) {
        for (auto& source : sources) {
            source->setNextReadPosition(0);
            for (int b = 0; b < chunks; ++b)
                source->getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, chunk));
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * chunks * chunk / kRate,
                           benchmark::Counter::kIsRate);
}

// One track of the plain loop: its samples (both channels alike) and placement.
struct PlainTrack {
    std::vector<float> samples;
    int64_t start = 0;
    int64_t inPoint = 0;
};

void BM_PlainMixLoop(benchmark::State& state) {
    const int blockSize = static_cast<int>(state.range(0));
    const int64_t length = static_cast<int64_t>(kRate * 2);
    const int64_t total = static_cast<int64_t>(kRate * kTemplateSeconds);
    const int64_t fade = static_cast<int64_t>(kRate * 0.5);
    std::vector<PlainTrack> tracks(kTracks);
    for (int t = 0; t < kTracks; ++t) {
        const double frequency = 220.0 * (t + 1);
        tracks[t].samples.resize(static_cast<size_t>(length));
        for (int64_t i = 0; i < length; ++i) {
            // The 16-bit value the test file holds, decoded.
            const double v = 0.1 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / kRate);
            tracks[t].samples[static_cast<size_t>(i)] =
                static_cast<float>(std::lround(v * 32767.0) / 32768.0);
        }
        tracks[t].start = static_cast<int64_t>(kRate * 0.25 * t);
        tracks[t].inPoint = tracks[t].start;
    }
    std::vector<float> left(static_cast<size_t>(blockSize)), right(left.size());
    const int blocks = static_cast<int>(total / blockSize);
    for (auto _ : state) {
        for (int b = 0; b < blocks; ++b) {
            const int64_t blockStart = static_cast<int64_t>(b) * blockSize;
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            for (const PlainTrack& track : tracks) {
                for (int i = 0; i < blockSize; ++i) {
                    const int64_t p = blockStart + i;
                    if (p < track.start) continue;
                    const int64_t fromStart = p - track.start;
                    const float in = std::min(1.0f, static_cast<float>(fromStart) / fade);
                    const float out = std::min(1.0f, static_cast<float>(total - p) / fade);
                    const float gain = 0.9f * std::min(in, out);
                    const float v =
                        track.samples[static_cast<size_t>((track.inPoint + fromStart) % length)] *
                        gain;
                    left[static_cast<size_t>(i)] += v;
                    right[static_cast<size_t>(i)] += v;
                }
            }
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * blocks * blockSize / kRate,
                           benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PlainMixLoop)->Arg(1470)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadEightTracks)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixEightTracks)->Arg(1470)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
