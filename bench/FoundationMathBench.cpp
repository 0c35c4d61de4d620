// Hot-path value types: the per-frame time conversion and layer transform composition.
#include <benchmark/benchmark.h>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/TimeUnit.h"

using namespace Tolvane::Core;

// Times small value-type operations, each benchmark keeping its state in locals so that it can run
// alone or in any order. Four loops advance a value on each pass, so no result can be computed
// once and reused; the inverse loop works on one fixed matrix. DoNotOptimize makes the compiler
// treat a result as used, since otherwise it could drop the work.
static void BM_Seconds2Milli(benchmark::State& state) {
    double s = 0.0;
    for (auto _ : state) {
        s += 1.0 / 30.0;
        benchmark::DoNotOptimize(ZeSeconds2Milli(s));
    }
}
BENCHMARK(BM_Seconds2Milli);

static void BM_TimeUnitAdd(benchmark::State& state) {
    TimeUnit t(0.0, 30.0);
    const TimeUnit step(int64_t(1), 30.0);
    for (auto _ : state) {
        // The sum carries over from pass to pass, and reading frame() is part of the timed work.
        t += step;
        benchmark::DoNotOptimize(t.frame());
    }
}
BENCHMARK(BM_TimeUnitAdd);

static void BM_Mat4ComposeFromEuler(benchmark::State& state) {
    float angle = 0.0f;
    Mat4T<float> m;
    for (auto _ : state) {
        angle += 0.01f;
        QuaternionT<float> q;
        q.setWithEuler(EulerT<float>(angle, angle * 0.5f, angle * 0.25f, 1));
        m.compose(Vec3T<float>(50, 50, 0), Vec3T<float>(960, 540, 0), q,
                  Vec3T<float>(1.5f, 1.5f, 1));
        benchmark::DoNotOptimize(m.elements);
    }
}
BENCHMARK(BM_Mat4ComposeFromEuler);

static void BM_Mat4Inverse(benchmark::State& state) {
    Mat4T<float> m;
    // Built outside the loop so that only the inverse is timed. The quaternion is near unit
    // length: 0.01 + 0.04 + 0.09 + 0.859 is about 0.999.
    m.compose(Vec3T<float>(3, 1, -2), Vec3T<float>(10, -4, 2),
              QuaternionT<float>(0.1f, 0.2f, 0.3f, 0.927f), Vec3T<float>(2, 1.5f, 0.5f));
    Mat4T<float> out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.getInverse(out));
        benchmark::DoNotOptimize(out.elements);
    }
}
BENCHMARK(BM_Mat4Inverse);

static void BM_AffineSet(benchmark::State& state) {
    AffineT<double> a;
    double angle = 0.0;
    for (auto _ : state) {
        angle += 0.5;
        a.set(Vec2T<double>(10, 20), Vec2T<double>(100, 200), Vec2T<double>(1.2, 0.8), angle);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_AffineSet);
