// The coverage of costly outlines in a 320 x 240 box, one frame an iteration (begin, every edge,
// resolve), one rasterizer kept across iterations as a drawing thread keeps it:
//   - a path alternating between two points 10,000 px outside the box on opposite sides, of
//     60,000 and of 600,000 points (every edge crosses all 240 rows);
//   - 1000 overlapping circles of 64 points, non-zero and even-odd;
//   - a random self-crossing path of 2000 points;
//   - 99,000 copies of a 2000 px square 0.001 px apart, centred on the box (every side outside
//     it: the left sides count into the rows' winding left of the box);
//   - the alternating path of 2000 points (and of 60,000) drawn 1000 times, each its own box (a
//     precomposition shown 1000 times);
//   - lines of small shapes 14 px tall, 4 of 20 and 10 of 40 (rings of 24 points with holes of
//     16, and bars): rows with corners of a few shapes are cut into slabs, rows with corners of
//     many are sampled.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Render/GPU/CoverageRasterizer.h"

using namespace Tolvane::Core;
using Rule = CoverageRasterizer::Rule;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Point {
    double x, y;
};
using Ring = std::vector<Point>;

std::vector<Ring> Alternating(int points) {
    Ring ring;
    for (int i = 0; i < points; ++i) {
        ring.push_back(i % 2 ? Point{kWidth + 10000.0, kHeight + 10000.0}
                             : Point{-10000.0, -10000.0});
    }
    return {ring};
}

Ring Circle(double cx, double cy, double radius, int points) {
    Ring ring;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / points;
        ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return ring;
}

std::vector<Ring> Circles(int count, int points) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Ring> rings;
    for (int c = 0; c < count; ++c) {
        const double radius = 60 + unit(random) * 50;
        const double cx = 100 + unit(random) * 120, cy = 70 + unit(random) * 100;
        rings.push_back(Circle(cx, cy, radius, points));
    }
    return rings;
}

std::vector<Ring> RandomPath(int points) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Ring ring;
    for (int i = 0; i < points; ++i)
        ring.push_back({unit(random) * kWidth, unit(random) * kHeight});
    return {ring};
}

std::vector<Ring> StackedSquares(int copies, double side, double step) {
    std::vector<Ring> rings;
    for (int i = 0; i < copies; ++i) {
        const double x0 = kWidth / 2.0 - side / 2 + (i - copies / 2) * step;
        const double y0 = kHeight / 2.0 - side / 2 + (i - copies / 2) * step;
        rings.push_back({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}});
    }
    return rings;
}

std::vector<Ring> SmallShapes(int lines, int perLine) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Ring> rings;
    for (int l = 0; l < lines; ++l) {
        for (int g = 0; g < perLine; ++g) {
            const double x = 4 + g * (312.0 / perLine), y = 6 + l * (228.0 / lines);
            if (g % 3 == 0) {
                const double top = y + 0.21 + unit(random);
                rings.push_back(
                    {{x + 0.37, top}, {x + 2.4, top}, {x + 2.4, y + 14.6}, {x + 0.37, y + 14.6}});
            } else {
                rings.push_back(
                    Circle(x + 3.5 + unit(random) * 0.3, y + 9.3 + unit(random) * 0.4, 3.6, 24));
                const Ring hole = Circle(x + 3.5, y + 9.3, 2.1, 16);
                rings.push_back(Ring(hole.rbegin(), hole.rend()));
            }
        }
    }
    return rings;
}

int64_t Edges(const std::vector<Ring>& rings) {
    int64_t edges = 0;
    for (const Ring& ring : rings) edges += static_cast<int64_t>(ring.size());
    return edges;
}

void Draw(CoverageRasterizer& raster, const std::vector<Ring>& rings, Rule rule, uint8_t* out) {
    raster.begin(kWidth, kHeight);
    for (const Ring& ring : rings) {
        for (size_t i = 0; i < ring.size(); ++i) {
            const Point& a = ring[i];
            const Point& b = ring[i + 1 < ring.size() ? i + 1 : 0];
            raster.addEdge(a.x, a.y, b.x, b.y);
        }
    }
    raster.resolve(rule, true, out, kWidth);
}

void Frame(benchmark::State& state, const std::vector<Ring>& rings, Rule rule, int times = 1) {
    CoverageRasterizer raster;
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        for (int i = 0; i < times; ++i) Draw(raster, rings, rule, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["edges"] = static_cast<double>(Edges(rings) * times);
}

void BM_CoverageAlternating60k(benchmark::State& state) {
    Frame(state, Alternating(60000), Rule::kNonZero);
}
BENCHMARK(BM_CoverageAlternating60k)->Unit(benchmark::kMillisecond);

void BM_CoverageAlternating600k(benchmark::State& state) {
    Frame(state, Alternating(600000), Rule::kNonZero);
}
BENCHMARK(BM_CoverageAlternating600k)->Unit(benchmark::kMillisecond);

void BM_Coverage1000CirclesNonZero(benchmark::State& state) {
    Frame(state, Circles(1000, 64), Rule::kNonZero);
}
BENCHMARK(BM_Coverage1000CirclesNonZero)->Unit(benchmark::kMillisecond);

void BM_Coverage1000CirclesEvenOdd(benchmark::State& state) {
    Frame(state, Circles(1000, 64), Rule::kEvenOdd);
}
BENCHMARK(BM_Coverage1000CirclesEvenOdd)->Unit(benchmark::kMillisecond);

void BM_CoverageRandomPath2000(benchmark::State& state) {
    Frame(state, RandomPath(2000), Rule::kNonZero);
}
BENCHMARK(BM_CoverageRandomPath2000)->Unit(benchmark::kMillisecond);

void BM_Coverage99000Squares(benchmark::State& state) {
    Frame(state, StackedSquares(99000, 2000, 0.001), Rule::kNonZero);
}
BENCHMARK(BM_Coverage99000Squares)->Unit(benchmark::kMillisecond);

void BM_CoverageAlternating2000Times1000(benchmark::State& state) {
    Frame(state, Alternating(2000), Rule::kNonZero, 1000);
}
BENCHMARK(BM_CoverageAlternating2000Times1000)->Unit(benchmark::kMillisecond);

void BM_CoverageAlternating60kTimes1000(benchmark::State& state) {
    Frame(state, Alternating(60000), Rule::kNonZero, 1000);
}
BENCHMARK(BM_CoverageAlternating60kTimes1000)->Unit(benchmark::kMillisecond);

void BM_CoverageSmallShapes(benchmark::State& state) {
    Frame(state, SmallShapes(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))),
          Rule::kNonZero);
}
BENCHMARK(BM_CoverageSmallShapes)->Args({4, 20})->Args({10, 40})->Unit(benchmark::kMicrosecond);

}  // namespace
