// Outlines the mesher's sieve sent to the coverage route for a bound of their own are measured
// once on a thread: a fresh mesher over the same outlines (a shape made again) takes the route
// with the same cover quad and no measure, while outlines changed in any number the sieve reads,
// and verdicts of the frame's budget, are measured again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "Render/Geometry/UnionBudget.h"
#include "Render/Geometry/UnionWork.h"
#include "Render/Shape/PLMeshConstruct.h"
#include "Render/Shape/PLRouteVerdicts.h"

using namespace Tolvane::Core;

namespace {

using Caches = std::vector<std::shared_ptr<PLPathCache>>;

std::shared_ptr<PLPathCache> polyline(std::vector<Vec2T<double>> points, bool closed) {
    auto cache = std::make_shared<PLPathCache>();
    cache->points = std::move(points);
    cache->closed = closed;
    return cache;
}

// A random walk of 2000 points over a 320 x 240 picture: its union's crossings pass their bound.
std::vector<Vec2T<double>> walk() {
    std::mt19937 random(21);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Vec2T<double>> points;
    for (int i = 0; i < 2000; ++i)
        points.push_back({10 + unit(random) * 300, 10 + unit(random) * 220});
    return points;
}

PLShapeBrushAttr fillAttr(int rule) {
    PLShapeBrushAttr attr;
    attr.type = 1;
    attr.fillRule = rule;
    return attr;
}

PLShapeBrushAttr strokeAttr(float width) {
    PLShapeBrushAttr attr;
    attr.type = 0;
    attr.width = width;
    attr.cap = 2;
    attr.join = 2;
    attr.miterLimit = 4.0f;
    return attr;
}

struct Built {
    uint64_t measures = 0;
    PLMeshRoute route = PLMeshRoute::kMesh;
    RectT<float> bounds;
    size_t indices = 0;
};

// A fresh mesher over the caches, as a shape made again builds it.
Built build(const Caches& caches, const PLShapeBrushAttr& attr) {
    const uint64_t before = UnionWork::MeasuresTaken();
    PLMeshConstruct mesh;
    mesh.construct(caches, attr, true, 1.0);
    return {UnionWork::MeasuresTaken() - before, mesh.route(), mesh.bounds(),
            mesh.indices().size()};
}

}  // namespace

TEST(PLRouteVerdicts, OutlinesMadeAgainAreNotMeasuredAgain) {
    const std::vector<Vec2T<double>> points = walk();
    std::vector<Vec2T<double>> nudged = points;
    nudged[1000].x += 0.001;
    auto placed = polyline(points, true);
    placed->transform = AffineT<double>(1, 0, 0.5, 0, 1, 0);
    const struct {
        const char* what;
        Caches caches;
        PLShapeBrushAttr attr;
    } changes[] = {
        {"a point moved by 0.001", {polyline(nudged, true)}, fillAttr(1)},
        {"placed half a unit over", {placed}, fillAttr(1)},
        {"stroked", {polyline(points, true)}, strokeAttr(3)},
        {"stroked wider", {polyline(points, true)}, strokeAttr(4)},
        {"stroked open", {polyline(points, false)}, strokeAttr(4)},
    };
    PLRouteVerdicts::Clear();
    const Caches walked = {polyline(points, true)};
    const Built first = build(walked, fillAttr(1));
    EXPECT_EQ(first.route, PLMeshRoute::kCoverage);
    EXPECT_GT(first.measures, 0u);
    const Built again = build(walked, fillAttr(1));
    EXPECT_EQ(again.route, PLMeshRoute::kCoverage);
    EXPECT_EQ(again.measures, 0u);
    // The same cover quad.
    EXPECT_EQ(again.indices, 6u);
    EXPECT_EQ(again.indices, first.indices);
    EXPECT_EQ(again.bounds.x, first.bounds.x);
    EXPECT_EQ(again.bounds.y, first.bounds.y);
    EXPECT_EQ(again.bounds.width, first.bounds.width);
    EXPECT_EQ(again.bounds.height, first.bounds.height);
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const Built changed = build(c.caches, c.attr);
        EXPECT_EQ(changed.route, PLMeshRoute::kCoverage);
        EXPECT_GT(changed.measures, 0u);
        EXPECT_EQ(build(c.caches, c.attr).measures, 0u);
    }
    // The least recently used verdicts go first: the walk's is refreshed, the others (kept
    // before it) go as as many new ones come.
    EXPECT_EQ(build(walked, fillAttr(1)).measures, 0u);
    const size_t held = PLRouteVerdicts::Count();
    ASSERT_EQ(held, 1 + sizeof(changes) / sizeof(changes[0]));
    for (size_t k = 0; k + held < PLRouteVerdicts::kMaxVerdicts + 1; ++k)
        PLRouteVerdicts::Keep({{k + 1, k}}, {"kept", false});
    EXPECT_EQ(PLRouteVerdicts::Count(), PLRouteVerdicts::kMaxVerdicts);
    EXPECT_GT(build(changes[0].caches, changes[0].attr).measures, 0u);
    EXPECT_EQ(build(walked, fillAttr(1)).measures, 0u);
    PLRouteVerdicts::Clear();
}

// What is left of the frame's budget decides nothing kept: a fill sent to the coverage route for
// it is meshed once it is made again under a budget that holds it. Outlines of fewer than
// kLeastPoints points are not digested.
TEST(PLRouteVerdicts, VerdictsOfTheFramesBudgetAndSmallOutlinesAreNotKept) {
    PLRouteVerdicts::Clear();
    std::vector<Vec2T<double>> circle;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * 3.141592653589793 * i / 2000;
        circle.push_back({160 + 100 * std::cos(a), 120 + 100 * std::sin(a)});
    }
    const Caches round = {polyline(circle, true)};
    UnionBudget::startFrame(1000.0);
    EXPECT_EQ(build(round, fillAttr(1)).route, PLMeshRoute::kCoverage);
    UnionBudget::endFrame();
    EXPECT_EQ(PLRouteVerdicts::Count(), 0u);
    EXPECT_EQ(build(round, fillAttr(1)).route, PLMeshRoute::kMesh);

    // A smaller walk is measured each time it is made, whatever its verdict.
    std::vector<Vec2T<double>> small = walk();
    small.resize(PLRouteVerdicts::kLeastPoints - 1);
    PLRouteVerdicts::Key key;
    EXPECT_FALSE(PLRouteVerdicts::KeyOf({polyline(small, false)}, strokeAttr(3), key));
    EXPECT_GT(build({polyline(small, false)}, strokeAttr(3)).measures, 0u);
    EXPECT_GT(build({polyline(small, false)}, strokeAttr(3)).measures, 0u);
    EXPECT_EQ(PLRouteVerdicts::Count(), 0u);
}
