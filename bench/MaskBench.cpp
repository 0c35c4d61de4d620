// Costs of the mask and vector-canvas geometry that runs when a mask changes: flattening,
// clipping, triangulation and fringe expansion.
#include <cmath>

#include <benchmark/benchmark.h>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Geometry/FlattenShape.h"
#include "Render/Geometry/PolygonTriangulator.h"
#include "Render/Geometry/Shape.h"
#include "Render/Shape/PLPath.h"
#include "Render/Tree/Masks/MaskMeshConstructor.h"
#include "Render/Tree/Masks/MaskPath.h"

using namespace Tolvane::Core;

namespace {

// A closed ellipse-like path of four cubics.
PLPathData ellipse(double cx, double cy, double rx, double ry) {
    // Scales a radius to the length of a tangent: for rx = 400 the horizontal handles are about
    // 220.9 long.
    const double k = 0.5522848;
    PLPathData d;
    // The tangents are offsets from their point, the incoming one first. From the left point the
    // outgoing offset (0, k * ry) leads towards the next point at cy + ry. The two offsets of a
    // point are opposite, which keeps the joins smooth, and closing the path supplies the fourth
    // cubic.
    d.addPathPoint({cx - rx, cy}, {0, -k * ry}, {0, k * ry});
    d.addPathPoint({cx, cy + ry}, {-k * rx, 0}, {k * rx, 0});
    d.addPathPoint({cx + rx, cy}, {0, k * ry}, {0, -k * ry});
    d.addPathPoint({cx, cy - ry}, {k * rx, 0}, {-k * rx, 0});
    d.closePath();
    return d;
}

void BM_MaskMeshRebuild(benchmark::State& state) {
    auto a = std::make_shared<MaskPath>();
    a->pathStream()->setDefaultValue(PropertyValue(ellipse(500, 500, 400, 300)));
    auto b = std::make_shared<MaskPath>();
    // This ellipse spans x 450 to 950 while the first spans 100 to 900, so the subtraction cuts
    // through the first outline instead of leaving a hole wholly inside it.
    b->pathStream()->setDefaultValue(PropertyValue(ellipse(700, 500, 250, 250)));
    b->setMaskMode(kMaskModeSubtract);
    const TimeUnit t;
    // Both paths are prepared once, before timing. The benchmark argument goes only into these
    // calls, so it can affect the timed loop only through what the prepared paths hold.
    a->prepareForTime(t, static_cast<float>(state.range(0)));
    b->prepareForTime(t, static_cast<float>(state.range(0)));
    MaskMeshConstructor mesh;
    for (auto _ : state) {
        mesh.reset();
        mesh.addClipPath({a}, kMaskModeAdd, 0.0f);
        mesh.addClipPath({b}, kMaskModeSubtract, 4.0f);
        mesh.construct();
        benchmark::DoNotOptimize(mesh.fillIndices().data());
    }
    // Still describes the last iteration's mesh, because reset runs at the start of an iteration
    // and not at its end.
    state.counters["vertices"] = static_cast<double>(mesh.fillVertices().size());
}
BENCHMARK(BM_MaskMeshRebuild)->Arg(1)->Arg(4);

void BM_TriangulateCircleWithHoles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<PolygonTriangulator::Ring> rings(3);
    // Ring 0 is the outer circle of radius 1000; rings 1 and 2 have radius 200 around x = -400 and
    // x = 400, so they span -600 to -200 and 200 to 600 and touch neither each other nor the
    // outline. Their negated angle winds them against the outer ring. With n = 64 the input has
    // 192 points.
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.141592653589793 * i / n;
        rings[0].push_back({1000 * std::cos(a), 1000 * std::sin(a)});
        rings[1].push_back({-400 + 200 * std::cos(-a), 200 * std::sin(-a)});
        rings[2].push_back({400 + 200 * std::cos(-a), 200 * std::sin(-a)});
    }
    PolygonTriangulator triangulator;
    std::vector<uint32_t> out;
    for (auto _ : state) {
        triangulator.triangulate(rings, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TriangulateCircleWithHoles)->Arg(64)->Arg(1024);

void BM_FlattenShape(benchmark::State& state) {
    auto shape = Shape::createCircle(500, 500, 400);
    FlattenShape flat;
    for (auto _ : state) {
        flat.clear();
        flat.flatten(shape.get(), 1.0f);
        benchmark::DoNotOptimize(flat.getPoints().data());
    }
}
BENCHMARK(BM_FlattenShape);

}  // namespace
