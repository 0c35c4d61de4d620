// How many times faster than real time the track manager mixes eight stereo tracks at 44100 Hz,
// pulled in blocks the way the exporter pulls them (44100 / 30 samples per frame) and the way
// the device output pulls them (2048). The "x_realtime" counter is seconds of audio mixed per
// second of wall time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "Audio/AudioTrackManager.h"
#include "AudioTestFileWriter.h"

using namespace Tolvane::Audio;

namespace {

constexpr int kTracks = 8;
constexpr double kRate = 44100.0;
constexpr float kTemplateSeconds = 10.0f;

std::unique_ptr<AudioTrackManager> makeManager(int blockSize) {
    auto manager = std::make_unique<AudioTrackManager>();
    AudioTestFiles::FileFormat format;
    for (int t = 0; t < kTracks; ++t) {
        const double frequency = 220.0 * (t + 1);
        const std::string path = AudioTestFiles::cachedFile(
            "bench-" + std::to_string(t) + ".wav", format, static_cast<int64_t>(kRate * 2),
            [frequency](int, int64_t i) {
                return 0.1f * static_cast<float>(
                                  std::sin(2 * M_PI * frequency * static_cast<double>(i) / kRate));
            });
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

}  // namespace

BENCHMARK(BM_MixEightTracks)->Arg(1470)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
