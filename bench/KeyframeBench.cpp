// Cost of one KeyframeStream::progress call on streams of 100 keys: linear, Bezier-eased and a
// spatial motion path. Time moves forward by one 60 fps frame per call, wrapping at the end, so
// most calls stay in the segment of the previous one (steady playback) and every segment is
// crossed once per lap.
//
// Beside them, in the same run, plain easing loops do the same work on flat arrays of keys
// (the segment of the previous call, a linear mix, a cubic-bezier timing curve solved by Newton
// steps): the engine's time divided by theirs is its cost over plain code. A counting allocator
// reports the allocations per evaluation in the counter "allocs".
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"

using namespace Tolvane::Core;

namespace {
std::atomic<uint64_t> gAllocations{0};
}  // namespace

// Every allocation of the program (the library's included) is counted.
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Allocations per iteration of the loop that ran since start.
void reportAllocations(benchmark::State& state, uint64_t start) {
    const double count = static_cast<double>(gAllocations.load() - start);
    state.counters["allocs"] = state.iterations() ? count / state.iterations() : 0.0;
}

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
    const uint64_t start = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(stream->progress(ms));
        ms += kFrameMs;
        if (ms >= end) ms = 0;
    }
    reportAllocations(state, start);
    state.SetLabel("ns per progress call");
}

// The evaluation owners run every frame: the value written into the caller's storage.
void runValueAt(benchmark::State& state, const std::shared_ptr<KeyframeStream>& stream) {
    const int64_t end = (kKeys - 1) * kKeySpacingMs;
    int64_t ms = 0;
    PropertyValue value;
    // One lap first: each segment builds its timing curve or motion path once, on its first
    // evaluation; the count is of the steady state after that.
    for (int64_t t = 0; t < end; t += kFrameMs) stream->valueAt(t, value);
    const uint64_t start = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(stream->valueAt(ms, value));
        benchmark::DoNotOptimize(value);
        ms += kFrameMs;
        if (ms >= end) ms = 0;
    }
    reportAllocations(state, start);
}

// Plain code doing the same work: keys in a flat array, the previous segment first.
struct PlainKey {
    int64_t ms;
    float x;
    float y;
    // The handles of the timing curve of the segment the key starts.
    double x1 = 0.42;
    double y1 = 0.0;
    double x2 = 0.58;
    double y2 = 1.0;
};

std::vector<PlainKey> plainKeys(bool twoComponents) {
    std::vector<PlainKey> keys;
    for (int i = 0; i < kKeys; ++i) {
        if (twoComponents) {
            const float v = static_cast<float>((i % 3) * 50);
            keys.push_back({i * kKeySpacingMs, v, v + 10.0f});
        } else {
            keys.push_back({i * kKeySpacingMs, static_cast<float>((i % 2) * 100), 0.0f});
        }
    }
    return keys;
}

size_t plainSegment(const std::vector<PlainKey>& keys, int64_t ms, size_t& last) {
    if (last + 1 < keys.size() && keys[last].ms <= ms && ms < keys[last + 1].ms) return last;
    size_t i = 0;
    while (i + 2 < keys.size() && keys[i + 1].ms <= ms) ++i;
    last = i;
    return i;
}

double bezierComponent(double t, double a1, double a2) {
    return ((1.0 + 3.0 * a1 - 3.0 * a2) * t + (3.0 * a2 - 6.0 * a1)) * t * t + 3.0 * a1 * t;
}

// The y of the cubic-bezier timing curve (x1, y1, x2, y2) at x, t found by Newton steps.
double plainEase(double x, double x1, double y1, double x2, double y2) {
    double t = x;
    for (int i = 0; i < 4; ++i) {
        const double slope =
            (3.0 * (1.0 + 3.0 * x1 - 3.0 * x2) * t + 2.0 * (3.0 * x2 - 6.0 * x1)) * t + 3.0 * x1;
        if (slope == 0.0) break;
        t -= (bezierComponent(t, x1, x2) - x) / slope;
    }
    return bezierComponent(t, y1, y2);
}

void runPlain(benchmark::State& state, bool bezier) {
    const std::vector<PlainKey> keys = plainKeys(bezier);
    const int64_t end = (kKeys - 1) * kKeySpacingMs;
    int64_t ms = 0;
    size_t last = 0;
    for (auto _ : state) {
        const size_t i = plainSegment(keys, ms, last);
        const PlainKey& a = keys[i];
        const PlainKey& b = keys[i + 1];
        float r = static_cast<float>(static_cast<double>(ms - a.ms) / (b.ms - a.ms));
        if (bezier) r = static_cast<float>(plainEase(r, a.x1, a.y1, a.x2, a.y2));
        float x = a.x * (1.0f - r) + b.x * r;
        float y = a.y * (1.0f - r) + b.y * r;
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        ms += kFrameMs;
        if (ms >= end) ms = 0;
    }
}

void BM_ProgressLinear(benchmark::State& state) { runProgress(state, linearStream()); }
void BM_ProgressBezier(benchmark::State& state) { runProgress(state, bezierStream()); }
void BM_ProgressSpatial(benchmark::State& state) { runProgress(state, spatialStream()); }
void BM_ValueAtLinear(benchmark::State& state) { runValueAt(state, linearStream()); }
void BM_ValueAtBezier(benchmark::State& state) { runValueAt(state, bezierStream()); }
void BM_ValueAtSpatial(benchmark::State& state) { runValueAt(state, spatialStream()); }
void BM_PlainLinear(benchmark::State& state) { runPlain(state, false); }
void BM_PlainBezier(benchmark::State& state) { runPlain(state, true); }

// The per-frame load of an owner's plain field through LoadValueForTime.
void BM_LoadFloatLinear(benchmark::State& state) {
    auto stream = linearStream();
    const int64_t end = (kKeys - 1) * kKeySpacingMs;
    int64_t ms = 0;
    float field = 0.0f;
    const uint64_t start = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(KeyframeStream::LoadValueForTime(stream, ms, field, true));
        ms += kFrameMs;
        if (ms >= end) ms = 0;
    }
    reportAllocations(state, start);
}

}  // namespace

BENCHMARK(BM_ProgressLinear);
BENCHMARK(BM_ProgressBezier);
BENCHMARK(BM_ProgressSpatial);
BENCHMARK(BM_LoadFloatLinear);
BENCHMARK(BM_ValueAtLinear);
BENCHMARK(BM_ValueAtBezier);
BENCHMARK(BM_ValueAtSpatial);
BENCHMARK(BM_PlainLinear);
BENCHMARK(BM_PlainBezier);
