// A coverage's weight against the time its resolve takes, in rows crowded with crossings and in
// ordinary ones. One iteration: begin, every edge, workEstimate (not timed), then resolve (timed
// by the thread's CPU clock, so that a loaded machine's waits are not counted), one rasterizer
// kept across iterations as a drawing thread keeps it. The weight is
// what the frame's bound of drawing work takes for the coverage: its estimate, plus the sorting
// of its sample lines counted as it runs (CoverageSortWork). Counters: estimate, sort_work (the
// counted sorting), ns_per_unit (the resolve's time over the weight: what a unit of the bound
// costs), ns_per_estimate_unit (over the estimate alone, as the bound weighed it before the
// sorting was counted).
//   - CrowdedPath/<points>/<rows>: a closed path alternating between y = -5 and y = rows + 5 at
//     random x, 320 px wide: every row crossed by every edge, the edges crossing one another
//     everywhere (each sample line sorted whole);
//   - RandomPath/<points>: a closed path through random points of 320 x 240;
//   - WidePieces/<pieces>: the pieces of a random open path each as a rectangle 300 px wide along
//     it, as a wide stroke's outline holds them;
//   - Circles/<count>: overlapping circles of 64 points (nearly in order from line to line);
//   - Hatch/<bars>: bars 1 x 1000 px turned +20 and -20 degrees about the centre, 0.01 px apart
//     (a cross-hatch: many edges a row, few crossing inside one).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Render/GPU/CoverageRasterizer.h"
#include "Render/GPU/CoverageSortWork.h"

using namespace Tolvane::Core;

namespace {

constexpr int kWidth = 320;
constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x, y;
};
using Ring = std::vector<Point>;

struct Outlines {
    int height = 240;
    std::vector<Ring> rings;
};

Outlines CrowdedPath(int points, int rows) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(0.0, kWidth);
    Ring ring;
    for (int i = 0; i < points; ++i) ring.push_back({x(random), i % 2 ? rows + 5.0 : -5.0});
    return {rows, {ring}};
}

Outlines RandomPath(int points) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Ring ring;
    for (int i = 0; i < points; ++i) ring.push_back({unit(random) * kWidth, unit(random) * 240});
    return {240, {ring}};
}

Outlines WidePieces(int pieces) {
    std::mt19937 random(9);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Outlines outlines;
    Point a{unit(random) * kWidth, unit(random) * 240};
    for (int i = 0; i < pieces; ++i) {
        const Point b{unit(random) * kWidth, unit(random) * 240};
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        if (length > 0) {
            const double nx = -dy / length * 150, ny = dx / length * 150;
            outlines.rings.push_back({{a.x + nx, a.y + ny},
                                      {b.x + nx, b.y + ny},
                                      {b.x - nx, b.y - ny},
                                      {a.x - nx, a.y - ny}});
        }
        a = b;
    }
    return outlines;
}

Outlines Circles(int count) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Outlines outlines;
    for (int c = 0; c < count; ++c) {
        const double radius = 60 + unit(random) * 50;
        const double cx = 100 + unit(random) * 120, cy = 70 + unit(random) * 100;
        Ring ring;
        for (int i = 0; i < 64; ++i) {
            const double t = 2 * kPi * i / 64;
            ring.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t)});
        }
        outlines.rings.push_back(ring);
    }
    return outlines;
}

Outlines Hatch(int bars) {
    Outlines outlines;
    for (int i = 0; i < bars; ++i) {
        const double degrees = i % 2 ? 20.0 : -20.0;
        const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
        const double x0 = 160 - 500, x1 = 160 + 500;
        const double y0 = 120 + (i / 2 - bars / 4) * 0.01, y1 = y0 + 1;
        Ring ring;
        for (const Point& p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) {
            const double px = p.x - 160, py = p.y - 120;
            ring.push_back({160 + px * c - py * s, 120 + px * s + py * c});
        }
        outlines.rings.push_back(ring);
    }
    return outlines;
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Resolve(benchmark::State& state, const Outlines& outlines) {
    CoverageRasterizer raster;
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * outlines.height);
    double estimate = 0.0, sortWork = 0.0, seconds = 0.0;
    for (auto _ : state) {
        raster.begin(kWidth, outlines.height);
        for (const Ring& ring : outlines.rings) {
            for (size_t i = 0; i < ring.size(); ++i) {
                const Point& a = ring[i];
                const Point& b = ring[i + 1 < ring.size() ? i + 1 : 0];
                raster.addEdge(a.x, a.y, b.x, b.y);
            }
        }
        estimate = raster.workEstimate();
        CoverageSortWork::start(std::numeric_limits<double>::infinity());
        const double start = ThreadSeconds();
        raster.resolve(CoverageRasterizer::Rule::kNonZero, true, out.data(), kWidth);
        const double taken = ThreadSeconds() - start;
        sortWork = CoverageSortWork::taken();
        seconds += taken;
        state.SetIterationTime(taken);
        benchmark::DoNotOptimize(out.data());
    }
    const double perIteration = seconds / static_cast<double>(state.iterations()) * 1e9;
    state.counters["estimate"] = estimate;
    state.counters["sort_work"] = sortWork;
    state.counters["ns_per_unit"] = perIteration / (estimate + sortWork);
    state.counters["ns_per_estimate_unit"] = perIteration / estimate;
}

void BM_CrowdedPath(benchmark::State& state) {
    Resolve(state, CrowdedPath(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(BM_CrowdedPath)
    ->Args({2000, 240})
    ->Args({20000, 240})
    ->Args({100000, 60})
    ->Args({400000, 16})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RandomPath(benchmark::State& state) {
    Resolve(state, RandomPath(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RandomPath)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WidePieces(benchmark::State& state) {
    Resolve(state, WidePieces(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_WidePieces)->Arg(2000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Circles(benchmark::State& state) {
    Resolve(state, Circles(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Circles)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Hatch(benchmark::State& state) { Resolve(state, Hatch(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_Hatch)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
