// Cost of one KeyframeStream::progress call on streams of 100 keys: linear, Bezier-eased and a
// spatial motion path. Time moves forward by one 60 fps frame per call, wrapping at the end, so
// most calls stay in the segment of the previous one (steady playback) and every segment is
// crossed once per lap.
#include <benchmark/benchmark.h>

#include <memory>

#include "Render/Foundation/Properties/KeyframeStream.h"

using namespace Tolvane::Core;

namespace {

constexpr int kKeys = 100;
constexpr int64_t kKeySpacingMs = 1000;
constexpr int64_t kFrameMs = 17;

std::shared_ptr<KeyframeStream> linearStream() {
    auto stream = std::make_shared<KeyframeStream>("opacity", "Opacity", PropertyValue::kNumber);
    for (int i = 0; i < kKeys; ++i) {
        stream->addKeyframe(i * kKeySpacingMs,
                            PropertyValue((i % 2) * 100.0, PropertyValue::kNumber),
                            kInterpolatorLinear);
    }
    return stream;
}

std::shared_ptr<KeyframeStream> bezierStream() {
    auto stream = std::make_shared<KeyframeStream>("scale", "Scale", PropertyValue::kVector2D);
    for (int i = 0; i < kKeys; ++i) {
        const float v = static_cast<float>((i % 3) * 50);
        stream->addKeyframe(i * kKeySpacingMs, PropertyValue(Vec2T<float>(v, v + 10.0f), false),
                            Vec2T<float>(0.58f, 1.0f), Vec2T<float>(0.42f, 0.0f));
    }
    return stream;
}

std::shared_ptr<KeyframeStream> spatialStream() {
    auto stream =
        std::make_shared<KeyframeStream>("position", "Position", PropertyValue::kSpatial2D);
    for (int i = 0; i < kKeys; ++i) {
        const float x = static_cast<float>(i * 20);
        const float y = static_cast<float>((i % 2) * 200);
        stream->addKeyframeForSpatial(i * kKeySpacingMs, PropertyValue(Vec2T<float>(x, y), true),
                                      Vec2T<float>(0.6f, 1.0f), Vec2T<float>(0.4f, 0.0f),
                                      Vec3T<float>(-30.0f, 40.0f, 0.0f),
                                      Vec3T<float>(30.0f, -40.0f, 0.0f));
    }
    return stream;
}

void runProgress(benchmark::State& state, const std::shared_ptr<KeyframeStream>& stream) {
    const int64_t end = (kKeys - 1) * kKeySpacingMs;
    int64_t ms = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stream->progress(ms));
        ms += kFrameMs;
        if (ms >= end) ms = 0;
    }
    state.SetLabel("ns per progress call");
}

void BM_ProgressLinear(benchmark::State& state) { runProgress(state, linearStream()); }
void BM_ProgressBezier(benchmark::State& state) { runProgress(state, bezierStream()); }
void BM_ProgressSpatial(benchmark::State& state) { runProgress(state, spatialStream()); }

// The per-frame load of an owner's plain field through LoadValueForTime.
void BM_LoadFloatLinear(benchmark::State& state) {
    auto stream = linearStream();
    const int64_t end = (kKeys - 1) * kKeySpacingMs;
    int64_t ms = 0;
    float field = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KeyframeStream::LoadValueForTime(stream, ms, field, true));
        ms += kFrameMs;
        if (ms >= end) ms = 0;
    }
}

}  // namespace

BENCHMARK(BM_ProgressLinear);
BENCHMARK(BM_ProgressBezier);
BENCHMARK(BM_ProgressSpatial);
BENCHMARK(BM_LoadFloatLinear);
