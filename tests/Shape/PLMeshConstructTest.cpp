// The shape mesher on CPU: triangle counts, rings and holes, strokes, fringe strips and caps,
// and hostile coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Geometry/UnionBudget.h"
#include "Render/Shape/PLMeshConstruct.h"
#include "Render/Shape/PLPath.h"

using namespace Tolvane::Core;

namespace {

std::shared_ptr<PLPathCache> polyline(std::vector<Vec2T<double>> points, bool closed) {
    auto cache = std::make_shared<PLPathCache>();
    cache->points = std::move(points);
    cache->closed = closed;
    return cache;
}

std::shared_ptr<PLPathCache> square(double x, double y, double side, bool reversed = false) {
    std::vector<Vec2T<double>> p = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    if (reversed) std::reverse(p.begin(), p.end());
    return polyline(p, true);
}

PLShapeBrushAttr fillAttr(int rule) {
    PLShapeBrushAttr attr;
    attr.type = 1;
    attr.fillRule = rule;
    return attr;
}

PLShapeBrushAttr strokeAttr(float width, int cap, int join) {
    PLShapeBrushAttr attr;
    attr.type = 0;
    attr.width = width;
    attr.cap = cap;
    attr.join = join;
    attr.miterLimit = 4.0f;
    return attr;
}

double area(const PLMeshConstruct& mesh) {
    const auto& v = mesh.vertices();
    const auto& idx = mesh.indices();
    double sum = 0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const auto& a = v[idx[t]];
        const auto& b = v[idx[t + 1]];
        const auto& c = v[idx[t + 2]];
        sum += std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) -
                         (double(b.y) - a.y) * (double(c.x) - a.x)) /
               2;
    }
    return sum;
}

}  // namespace

TEST(PLMeshConstruct, FilledSquareGivesFourVerticesSixIndicesAndATwelveVertexFringe) {
    PLMeshConstruct mesh;
    mesh.construct({square(0, 0, 100)}, fillAttr(2), true, 1.0);
    EXPECT_EQ(mesh.vertices().size(), 4u);
    EXPECT_EQ(mesh.indices().size(), 6u);
    ASSERT_EQ(mesh.drawCommands().size(), 1u);
    EXPECT_EQ(mesh.drawCommands()[0].first, 0u);
    EXPECT_EQ(mesh.drawCommands()[0].count, 6u);
    // The first vertex's duplicate, four mitred pairs, the two closing vertices, the trailing
    // duplicate; every vertex half a unit off the outline.
    ASSERT_EQ(mesh.fringeVertices().size(), 12u);
    for (size_t i = 1; i < 9; ++i) {
        const PLVertexAnti& v = mesh.fringeVertices()[i];
        const double dx = std::min(std::fabs(v.x), std::fabs(v.x - 100));
        const double dy = std::min(std::fabs(v.y), std::fabs(v.y - 100));
        EXPECT_NEAR(dx, 0.5, 1e-4) << i;
        EXPECT_NEAR(dy, 0.5, 1e-4) << i;
    }
    EXPECT_TRUE(mesh.changed());
    // After the upload the CPU copies go; commands and fringe stay.
    mesh.handleChanged();
    EXPECT_FALSE(mesh.changed());
    EXPECT_TRUE(mesh.vertices().empty());
    EXPECT_TRUE(mesh.indices().empty());
    EXPECT_EQ(mesh.drawCommands()[0].count, 6u);
    EXPECT_EQ(mesh.fringeVertices().size(), 12u);
}

TEST(PLMeshConstruct, FringeWidthFollowsTheInverseScale) {
    PLMeshConstruct mesh;
    // On-screen scale 2: half a screen pixel is a quarter unit.
    mesh.construct({square(0, 0, 100)}, fillAttr(2), true, 0.5);
    const PLVertexAnti& v = mesh.fringeVertices()[1];
    EXPECT_NEAR(std::min(std::fabs(v.x), std::fabs(v.x - 100)), 0.25, 1e-4);
    // Not anti-aliased: no fringe.
    mesh.construct({square(0, 0, 100)}, fillAttr(2), false, 1.0);
    EXPECT_TRUE(mesh.fringeVertices().empty());
}

TEST(PLMeshConstruct, NestedSquaresByFillRule) {
    struct Case {
        int rule;
        bool innerReversed;
        size_t vertices;
        double area;
    };
    const Case cases[] = {
        {1, false, 4u, 10000.0},  // same winding, non-zero: one outline
        {2, false, 8u, 9600.0},   // even-odd: the inner square is a hole
        {1, true, 8u, 9600.0},    // opposite winding: a hole under either rule
        {2, true, 8u, 9600.0},
    };
    for (const Case& c : cases) {
        PLMeshConstruct mesh;
        mesh.construct({square(0, 0, 100), square(40, 40, 20, c.innerReversed)}, fillAttr(c.rule),
                       true, 1.0);
        EXPECT_EQ(mesh.vertices().size(), c.vertices) << c.rule << c.innerReversed;
        EXPECT_NEAR(area(mesh), c.area, 1e-3) << c.rule << c.innerReversed;
    }
}

TEST(PLMeshConstruct, OpenPolylineIsFilledAsIfClosed) {
    PLMeshConstruct mesh;
    mesh.construct({polyline({{0, 0}, {10, 0}, {0, 10}}, false)}, fillAttr(2), false, 1.0);
    EXPECT_EQ(mesh.vertices().size(), 3u);
    EXPECT_EQ(mesh.indices().size(), 3u);
    EXPECT_NEAR(area(mesh), 50.0, 1e-6);
}

TEST(PLMeshConstruct, StrokesOffsetByHalfTheWidth) {
    PLMeshConstruct mesh;
    // A closed square stroked 10 wide, mitred: an outer ring 5 outside, a hole 5 inside.
    mesh.construct({square(0, 0, 100)}, strokeAttr(10, 1, 1), false, 1.0);
    EXPECT_EQ(mesh.vertices().size(), 8u);
    EXPECT_NEAR(area(mesh), 110.0 * 110.0 - 90.0 * 90.0, 1e-2);
    // An open segment with butt caps: the segment's length by the width.
    mesh.construct({polyline({{0, 0}, {50, 0}}, false)}, strokeAttr(10, 1, 1), false, 1.0);
    EXPECT_EQ(mesh.vertices().size(), 4u);
    EXPECT_NEAR(area(mesh), 500.0, 1e-2);
    // Square caps reach half the width beyond each end.
    mesh.construct({polyline({{0, 0}, {50, 0}}, false)}, strokeAttr(10, 3, 1), false, 1.0);
    EXPECT_NEAR(area(mesh), 600.0, 1e-2);
    // Width 0 offsets by nothing and paints nothing.
    mesh.construct({polyline({{0, 0}, {50, 0}}, false)}, strokeAttr(0, 1, 1), false, 1.0);
    EXPECT_TRUE(mesh.vertices().empty());
    ASSERT_EQ(mesh.drawCommands().size(), 1u);
    EXPECT_EQ(mesh.drawCommands()[0].count, 0u);
}

TEST(PLMeshConstruct, SourcePathTransformPlacesThePoints) {
    PLPath path;
    path.setTransform(AffineT<double>(2, 0, 10, 0, 2, 20));
    auto cache = square(0, 0, 10);
    cache->sourcePath = &path;
    PLMeshConstruct mesh;
    mesh.construct({cache}, fillAttr(2), false, 1.0);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f;
    for (const PLVertex& v : mesh.vertices()) {
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
    }
    EXPECT_FLOAT_EQ(minX, 10.0f);
    EXPECT_FLOAT_EQ(minY, 20.0f);
    EXPECT_FLOAT_EQ(maxX, 30.0f);
}

TEST(PLMeshConstruct, CoordinatesOutOfRangeOrNotFiniteMeshNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, 1e20, -1e300}) {
        PLMeshConstruct mesh;
        auto cache = polyline({{0, 0}, {bad, 0}, {10, 10}}, true);
        mesh.construct({cache}, fillAttr(2), true, 1.0);
        EXPECT_TRUE(mesh.vertices().empty()) << bad;
        mesh.construct({cache}, strokeAttr(4, 2, 2), true, 1.0);
        EXPECT_TRUE(mesh.vertices().empty()) << bad;
        // The good polygon next to it still meshes.
        mesh.construct({cache, square(0, 0, 10)}, fillAttr(2), false, 1.0);
        EXPECT_EQ(mesh.vertices().size(), 4u) << bad;
    }
    // A stroke width that is not finite offsets by nothing.
    PLMeshConstruct mesh;
    mesh.construct({square(0, 0, 10)}, strokeAttr(std::numeric_limits<float>::infinity(), 1, 1),
                   false, 1.0);
    EXPECT_TRUE(mesh.vertices().empty());
}

TEST(PLMeshConstruct, CapDivisions) {
    // Half-width 0.5: acos(0.5 / 0.75) = 0.8411, ceil(pi / 1.6821) = 2.
    EXPECT_EQ(PLMeshConstruct::capDivisions(0.5f), 2);
    EXPECT_GT(PLMeshConstruct::capDivisions(50.0f), 10);
    // Half-width 1e7 (the float ratio w / (w + 0.25) is 1): acos(1 - 2.5e-8) = 2.236e-4,
    // ceil(pi / 4.472e-4) = 7025; past the bound of 65536 divisions, held there.
    EXPECT_NEAR(PLMeshConstruct::capDivisions(1e7f), 7025, 1);
    EXPECT_EQ(PLMeshConstruct::capDivisions(1e12f), 1 << 16);
}

TEST(PLMeshConstruct, TriangulateIsAThinCallIntoThePolygonTriangulator) {
    std::vector<PLVertex> vertices = {{99, 99}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<uint32_t> indices;
    EXPECT_TRUE(PLMeshConstruct::Triangulate(vertices, 1, 4, indices));
    ASSERT_EQ(indices.size(), 6u);
    for (uint32_t i : indices) {
        EXPECT_GE(i, 1u);
        EXPECT_LE(i, 4u);
    }
    EXPECT_FALSE(PLMeshConstruct::Triangulate(vertices, 0, 2, indices));
    EXPECT_FALSE(PLMeshConstruct::Triangulate(vertices, 3, 4, indices));
}

namespace {

// A closed polygon of n points round (160, 120), every second one a spike.
std::vector<Vec2T<double>> spikyRing(int n) {
    std::vector<Vec2T<double>> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.141592653589793 * i / n, r = i % 2 ? 110.0 : 60.0;
        points.push_back({160 + r * std::cos(a), 120 + r * std::sin(a)});
    }
    return points;
}

double ringArea(const std::vector<Vec2T<double>>& ring) {
    double sum = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
    return std::fabs(sum) / 2;
}

}  // namespace

// A fill holding a contour too long for Clipper's strictly simple pass is united cluster by
// cluster: a 1500-point circle and, far from it, three squares overlapping into a 30 x 20
// rectangle; the mesh covers the circle and the rectangle exactly. A 10000-point star, every second
// point a spike, meshes (once its strictly simple pass never ended) and covers the star.
TEST(PLMeshConstruct, LongContoursAreUnitedClusterByCluster) {
    std::vector<Vec2T<double>> circle;
    for (int i = 0; i < 1500; ++i) {
        const double a = 2 * 3.141592653589793 * i / 1500;
        circle.push_back({100 + 50 * std::cos(a), 100 + 50 * std::sin(a)});
    }
    PLMeshConstruct mesh;
    mesh.construct(
        {polyline(circle, true), square(300, 0, 20), square(310, 0, 20), square(300, 10, 10)},
        fillAttr(1), true, 1.0);
    EXPECT_NEAR(area(mesh), ringArea(circle) + 30 * 20, 0.05);
    EXPECT_FALSE(mesh.fringeVertices().empty());

    const std::vector<Vec2T<double>> star = spikyRing(10000);
    mesh.construct({polyline(star, true)}, fillAttr(1), true, 1.0);
    EXPECT_NEAR(area(mesh), ringArea(star), ringArea(star) * 1e-4);
}

// Strokes are offset cluster by cluster: two segments far apart, 10 wide with butt caps, make
// two rectangles.
TEST(PLMeshConstruct, StrokesFarApartAreOffsetApart) {
    PLMeshConstruct mesh;
    mesh.construct({polyline({{0, 0}, {100, 0}}, false), polyline({{1000, 0}, {1050, 0}}, false)},
                   strokeAttr(10, 1, 1), false, 1.0);
    EXPECT_EQ(mesh.vertices().size(), 8u);
    EXPECT_NEAR(area(mesh), 1000.0 + 500.0, 1e-2);
}

// Work past the bound takes the coverage route, whose geometry is the cover quad over the
// outlines' box alone, whatever their points: 3333 random triangles stacked at one place cross
// one another millions of times; a star of 10000 points, every second one a spike, stroked 3
// wide, has a band whose sides cross at every spike's neighbours. The first 40 triangles and the
// star of 1000 points are meshed.
TEST(PLMeshConstruct, WorkPastTheBoundTakesTheCoverageRoute) {
    std::mt19937 random(9);
    std::uniform_real_distribution<double> unit(0.0, 20.0);
    std::vector<std::shared_ptr<PLPathCache>> triangles;
    for (int i = 0; i < 3333; ++i) {
        triangles.push_back(polyline({{100 + unit(random), 100 + unit(random)},
                                      {100 + unit(random), 100 + unit(random)},
                                      {100 + unit(random), 100 + unit(random)}},
                                     true));
    }
    PLMeshConstruct mesh;
    mesh.construct(triangles, fillAttr(1), true, 1.0);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kCoverage);
    EXPECT_EQ(mesh.vertices().size(), 4u);
    ASSERT_EQ(mesh.drawCommands().size(), 1u);
    EXPECT_EQ(mesh.drawCommands()[0].count, 6u);
    EXPECT_TRUE(mesh.fringeVertices().empty());
    // The first 40 are meshed.
    triangles.resize(40);
    mesh.construct(triangles, fillAttr(1), true, 1.0);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kMesh);
    EXPECT_GT(area(mesh), 100.0);

    mesh.construct({polyline(spikyRing(10000), true)}, strokeAttr(3, 2, 2), true, 1.0);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kCoverage);
    EXPECT_EQ(mesh.vertices().size(), 4u);
    EXPECT_TRUE(mesh.fringeVertices().empty());
    mesh.construct({polyline(spikyRing(1000), true)}, strokeAttr(3, 2, 2), true, 1.0);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kMesh);
    EXPECT_GT(area(mesh), 1000.0);
}

// A fill on the coverage route is the cover quad over the box of its points (an open polyline's
// too, a path's placement applied), grown by half a pixel when anti-aliased. After the upload
// the CPU copies go; the draw command and box stay.
TEST(PLMeshConstruct, CoverageFillIsTheQuadOverItsPoints) {
    PLMeshConstruct mesh;
    mesh.setCoverageRouteForced(true);
    std::shared_ptr<PLPathCache> placed = square(0, 0, 10);
    placed->transform = AffineT<double>(2, 0, 300, 0, 2, 400);
    const std::vector<std::shared_ptr<PLPathCache>> caches = {
        square(0, 0, 100),
        polyline({{0, 200}, {10, 200}, {0, 210}}, false),
        placed,
    };
    mesh.construct(caches, fillAttr(2), true, 1.0);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kCoverage);
    ASSERT_EQ(mesh.vertices().size(), 4u);
    const std::vector<uint32_t> quad = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(mesh.indices(), quad);
    ASSERT_EQ(mesh.drawCommands().size(), 1u);
    EXPECT_EQ(mesh.drawCommands()[0].count, 6u);
    EXPECT_TRUE(mesh.fringeVertices().empty());
    const RectT<float>& box = mesh.bounds();
    EXPECT_NEAR(box.x, -0.5f, 1e-4);
    EXPECT_NEAR(box.y, -0.5f, 1e-4);
    EXPECT_NEAR(box.x + box.width, 320.5f, 1e-4);
    EXPECT_NEAR(box.y + box.height, 420.5f, 1e-4);
    // The quad's corners are the box's.
    EXPECT_FLOAT_EQ(mesh.vertices()[0].x, box.x);
    EXPECT_FLOAT_EQ(mesh.vertices()[0].y, box.y);
    EXPECT_FLOAT_EQ(mesh.vertices()[2].x, box.x + box.width);
    mesh.handleChanged();
    EXPECT_TRUE(mesh.vertices().empty());
    EXPECT_EQ(mesh.drawCommands()[0].count, 6u);
    // Without anti-aliasing: the box of the points; the forced route let go, a mesh.
    mesh.construct(caches, fillAttr(1), false, 1.0);
    EXPECT_FLOAT_EQ(mesh.bounds().x, 0.0f);
    EXPECT_FLOAT_EQ(mesh.bounds().width, 320.0f);
    mesh.setCoverageRouteForced(false);
    mesh.construct(caches, fillAttr(1), false, 1.0);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kMesh);
    // Let go: nothing left, an empty box.
    mesh.release();
    EXPECT_TRUE(mesh.drawCommands().empty());
    EXPECT_EQ(mesh.bounds().width, 0.0f);
}

// A stroke on the coverage route is the cover quad over its polylines' box grown by what its
// pieces may reach beyond them (the half-width; a mitre up to its limit, at least 2, times
// that; a square join or cap 1.5 times that), and half a pixel when anti-aliased. However
// many pieces it has: a zig-zag of 20000 points stroked 20000 wide with round joins holds the
// four corners of its quad. Width 0 strokes nothing.
TEST(PLMeshConstruct, CoverageStrokeIsTheQuadOverItsReach) {
    const struct {
        int cap;
        int join;
        float miterLimit;
        double reach;
    } cases[] = {{1, 1, 4.0f, 20.0}, {1, 1, 1.0f, 10.0}, {3, 3, 4.0f, 7.5}, {2, 2, 4.0f, 7.5}};
    PLMeshConstruct mesh;
    mesh.setCoverageRouteForced(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "cap " << c.cap << " join " << c.join << " limit " << c.miterLimit);
        PLShapeBrushAttr attr = strokeAttr(10, c.cap, c.join);
        attr.miterLimit = c.miterLimit;
        mesh.construct({polyline({{0, 0}, {50, 0}, {50, 30}}, false)}, attr, true, 1.0);
        EXPECT_EQ(mesh.route(), PLMeshRoute::kCoverage);
        EXPECT_EQ(mesh.vertices().size(), 4u);
        const RectT<float>& box = mesh.bounds();
        EXPECT_NEAR(box.x, -c.reach - 0.5, 1e-4);
        EXPECT_NEAR(box.y, -c.reach - 0.5, 1e-4);
        EXPECT_NEAR(box.x + box.width, 50 + c.reach + 0.5, 1e-4);
        EXPECT_NEAR(box.y + box.height, 30 + c.reach + 0.5, 1e-4);
    }
    std::vector<Vec2T<double>> zigzag;
    for (int i = 0; i < 20000; ++i) zigzag.push_back({i * 10.0, i % 2 ? 100.0 : 0.0});
    mesh.construct({polyline(zigzag, false)}, strokeAttr(20000, 2, 2), true, 1.0);
    EXPECT_EQ(mesh.vertices().size(), 4u);
    EXPECT_TRUE(mesh.fringeVertices().empty());
    EXPECT_NEAR(mesh.bounds().x, -15000.5, 1e-2);
    mesh.construct({polyline({{0, 0}, {50, 0}}, false)}, strokeAttr(0, 1, 1), true, 1.0);
    EXPECT_EQ(mesh.drawCommands()[0].count, 0u);
}

namespace {

// A closed path of `vertices` points random over 320 x 240, to two decimals.
std::shared_ptr<PLPathCache> randomPath(int vertices, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Vec2T<double>> points;
    for (int i = 0; i < vertices; ++i) {
        const double x = std::round(unit(random) * 320 * 100) / 100;
        const double y = std::round(unit(random) * 240 * 100) / 100;
        points.push_back({x, y});
    }
    return polyline(points, true);
}

std::vector<Vec2T<double>> circlePoints(double cx, double cy, double r, int n) {
    std::vector<Vec2T<double>> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.141592653589793 * i / n;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return points;
}

using Caches = std::vector<std::shared_ptr<PLPathCache>>;

// copies of one outline.
Caches copiesOf(const std::vector<Vec2T<double>>& points, int copies) {
    Caches out;
    for (int i = 0; i < copies; ++i) out.push_back(polyline(points, true));
    return out;
}

}  // namespace

// Every polygon's triangles are checked against its rings before the mesh is used. A
// self-crossing path of 300 points fills as a mesh that covers its union; one of 40 points
// whose union Clipper nests with a hole under an outline it lies beside (the outline's area
// less the hole's is below zero) fails the check, and the fill takes the coverage route with no
// mesh at all. Its union's work was taken from the frame's budget, and a frame that keeps it
// takes that work again, as a fresh construct would. The next construct starts on the mesh
// route again.
TEST(PLMeshConstruct, MeshesFailingTheAreaCheckTakeTheCoverageRoute) {
    PLMeshConstruct mesh;
    mesh.construct({randomPath(300, 1)}, fillAttr(1), true, 1.0);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kMesh);
    EXPECT_GT(mesh.indices().size(), 3000u);
    EXPECT_FALSE(mesh.fringeVertices().empty());

    UnionBudget::startFrame();
    mesh.construct({randomPath(40, 5)}, fillAttr(1), true, 1.0);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kCoverage);
    EXPECT_EQ(mesh.vertices().size(), 4u);
    ASSERT_EQ(mesh.drawCommands().size(), 1u);
    const double taken = UnionBudget::frameWork();
    EXPECT_GT(taken, 0.0);
    EXPECT_DOUBLE_EQ(mesh.unionWork(), taken);
    UnionBudget::startFrame();
    EXPECT_FALSE(mesh.keepForFrame());
    EXPECT_DOUBLE_EQ(UnionBudget::frameWork(), taken);
    UnionBudget::endFrame();

    mesh.construct({square(0, 0, 100)}, fillAttr(1), true, 1.0);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kMesh);
    EXPECT_EQ(mesh.indices().size(), 6u);
}

// Each class of shape whose union costs far more than its outlines tell takes the coverage route
// before any union runs: copies at one place (exact, or a rounding apart as a repeater's
// transforms leave them), an even-odd fill over overlapping circles (a ring of the result for
// almost every crossing), a self-crossing random path under the non-zero rule, a wavering ring
// stroked wider than its waves (the joins' arcs cross hundreds of times each).
TEST(PLMeshConstruct, CostlyUnionClassesTakeTheCoverageRoute) {
    std::mt19937 random(21);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Vec2T<double>> triangle = {{152.5, 112.5}, {167.1, 118.2}, {155.3, 126.9}};
    Caches jittered;
    for (int i = 0; i < 400; ++i) {
        const double e = (i % 3 - 1) * 0.001;
        jittered.push_back(
            polyline({{140 + e, 100}, {180, 100 + e}, {180, 140}, {140 - e, 140}}, true));
    }
    Caches circles;
    for (int i = 0; i < 300; ++i) {
        circles.push_back(polyline(circlePoints(100 + unit(random) * 120, 70 + unit(random) * 100,
                                                60 + unit(random) * 50, 48),
                                   true));
    }
    std::vector<Vec2T<double>> walk;
    for (int i = 0; i < 2000; ++i)
        walk.push_back({10 + unit(random) * 300, 10 + unit(random) * 220});
    std::vector<Vec2T<double>> ring;
    for (int i = 0; i < 6000; ++i) {
        const double a = 2 * 3.141592653589793 * i / 6000, r = 100 + (unit(random) - 0.5) * 4;
        ring.push_back({160 + r * std::cos(a), 120 + r * std::sin(a)});
    }
    const struct {
        const char* what;
        Caches caches;
        PLShapeBrushAttr attr;
    } cases[] = {
        {"400 identical triangles", copiesOf(triangle, 400), fillAttr(1)},
        {"400 squares a rounding apart", jittered, fillAttr(1)},
        {"even-odd over 300 circles", circles, fillAttr(2)},
        {"a random path of 2000 points", {polyline(walk, true)}, fillAttr(1)},
        {"a wavering ring stroked 30 wide", {polyline(ring, true)}, strokeAttr(30, 2, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PLMeshConstruct mesh;
        mesh.construct(c.caches, c.attr, true, 1.0);
        EXPECT_EQ(mesh.route(), PLMeshRoute::kCoverage);
        EXPECT_EQ(mesh.drawCommands().size(), 1u);
        EXPECT_EQ(mesh.unionWork(), 0.0);
    }
}

// Ordinary shapes stay on the mesh route: a few dozen glyph-sized rings filled and stroked,
// 200 circles 1 px apart stroked 2 wide, a filled star of 10000 points, 100 copies of one
// square.
TEST(PLMeshConstruct, OrdinaryShapesStayOnTheMeshRoute) {
    Caches glyphs, row;
    for (int i = 0; i < 40; ++i)
        glyphs.push_back(
            polyline(circlePoints(10 + (i % 10) * 30, 20 + (i / 10) * 30, 12, 32), true));
    for (int i = 0; i < 200; ++i) row.push_back(polyline(circlePoints(60 + i, 120, 30, 32), true));
    const struct {
        const char* what;
        Caches caches;
        PLShapeBrushAttr attr;
    } cases[] = {
        {"40 rings filled", glyphs, fillAttr(1)},
        {"40 rings filled even-odd", glyphs, fillAttr(2)},
        {"40 rings stroked", glyphs, strokeAttr(2, 2, 2)},
        {"200 circles stroked", row, strokeAttr(2, 1, 3)},
        {"a star of 10000 points", {polyline(spikyRing(10000), true)}, fillAttr(1)},
        {"100 copies of a square", copiesOf({{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 100),
         fillAttr(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PLMeshConstruct mesh;
        mesh.construct(c.caches, c.attr, true, 1.0);
        EXPECT_EQ(mesh.route(), PLMeshRoute::kMesh);
        EXPECT_GT(area(mesh), 0.0);
        EXPECT_GT(mesh.unionWork(), 0.0);
    }
}

// The frame's budget of union work is taken in drawing order: of 24 fills of 220 copies of one
// square, in a frame whose budget holds the measure of one and the counted work of five more,
// the first six are meshed (each admitted while its measure fits what is left, each taking the
// work it counted) and the rest take the coverage route. A later frame drawing the same shapes
// keeps their meshes, each taking its work again, and comes out the same, whatever was drawn
// before: the fills the budget refused are not measured again while their measure passes what
// is left. A frame that draws another such fill first leaves the last kept mesh no room: it is
// built again, on the coverage route.
TEST(PLMeshConstruct, TheFramesBudgetIsTakenInDrawingOrder) {
    const Caches caches = copiesOf({{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 220);
    std::vector<std::unique_ptr<PLMeshConstruct>> meshes;
    for (int i = 0; i < 24; ++i) meshes.push_back(std::make_unique<PLMeshConstruct>());
    auto routes = [&]() {
        std::vector<PLMeshRoute> out;
        for (const auto& mesh : meshes) out.push_back(mesh->route());
        return out;
    };
    PLMeshConstruct probe;
    probe.construct(caches, fillAttr(1), true, 1.0);
    const double each = probe.unionWork();
    const double measured = probe.measuredWork();
    ASSERT_GT(each, 0.0);
    ASSERT_GT(measured, each);
    const size_t fit = 6;
    const double budget = measured + each * (static_cast<double>(fit) - 0.5);

    UnionBudget::startFrame(budget);
    for (auto& mesh : meshes) mesh->construct(caches, fillAttr(1), true, 1.0);
    const std::vector<PLMeshRoute> first = routes();
    for (size_t i = 0; i < meshes.size(); ++i) {
        EXPECT_EQ(first[i], i < fit ? PLMeshRoute::kMesh : PLMeshRoute::kCoverage) << i;
        EXPECT_FALSE(meshes[i]->unionStopped()) << i;
    }
    EXPECT_DOUBLE_EQ(UnionBudget::frameWork(), each * static_cast<double>(fit));

    // The next frame: kept meshes take their work again; those sent to the coverage route for
    // the budget find it spent and stay there unbuilt.
    UnionBudget::startFrame(budget);
    for (auto& mesh : meshes) {
        mesh->handleChanged();
        EXPECT_FALSE(mesh->keepForFrame());
    }
    EXPECT_EQ(routes(), first);
    EXPECT_DOUBLE_EQ(UnionBudget::frameWork(), each * static_cast<double>(fit));

    // A third frame draws another such fill first: the last kept mesh has no room left and is
    // built again, on the coverage route.
    UnionBudget::startFrame(budget);
    PLMeshConstruct before;
    before.construct(caches, fillAttr(1), true, 1.0);
    EXPECT_EQ(before.route(), PLMeshRoute::kMesh);
    for (size_t i = 0; i < meshes.size(); ++i) {
        meshes[i]->handleChanged();
        const bool rebuild = meshes[i]->keepForFrame();
        EXPECT_EQ(rebuild, i + 1 == fit) << i;
        if (rebuild) meshes[i]->construct(caches, fillAttr(1), true, 1.0);
        EXPECT_EQ(meshes[i]->route(), i + 1 < fit ? PLMeshRoute::kMesh : PLMeshRoute::kCoverage)
            << i;
    }
    EXPECT_EQ(meshes[fit - 1]->drawCommands().size(), 1u);
    // A fill of more outlines than what is left can take goes there before any is measured.
    PLMeshConstruct grid;
    grid.construct(copiesOf({{0, 0}, {1, 0}, {1, 1}}, 100000), fillAttr(1), true, 1.0);
    EXPECT_EQ(grid.route(), PLMeshRoute::kCoverage);
    UnionBudget::endFrame();
}

namespace {

// A closed path of `points` points: (-far, 120), then points alternating between (far + e, -far)
// and (far, far + e), e = (k mod 1000) x 0.01 for the k-th. No two edges coincide, but all lie
// within a few pixels of one another along their whole length: Clipper's joining of their edges
// walks rings whose every point it tests against every other ring, far past what the union's
// measures tell.
std::shared_ptr<PLPathCache> toAndFro(int points, double far) {
    std::vector<Vec2T<double>> p{{-far, 120}};
    for (int k = 0; k + 1 < points; ++k) {
        const double e = (k % 1000) * 0.01;
        p.push_back(k % 2 == 0 ? Vec2T<double>(far + e, -far) : Vec2T<double>(far, far + e));
    }
    return polyline(p, true);
}

}  // namespace

// The union route counts its work as it runs. The to-and-fro path of 80 points is meshed outside
// a frame, its union counting more than its measure. In a frame whose budget holds its measure
// but half its count, its union starts and is stopped at what is left: the fill takes the
// coverage route and the frame's budget takes all that was left, the same in every run and for
// every mesher in the same order. A frame that keeps it takes as much again without building it;
// one whose budget holds its count builds it again, as a mesh. A path of 400 points never ends
// a union (it would run for minutes): stopped by the bound of one shape, it takes the coverage
// route at once.
TEST(PLMeshConstruct, AUnionPastWhatIsLeftIsStoppedOnTheCoverageRoute) {
    const Caches path{toAndFro(80, 100)};
    PLMeshConstruct mesh;
    mesh.construct(path, fillAttr(1), true, 1.0);
    ASSERT_EQ(mesh.route(), PLMeshRoute::kMesh);
    const double counted = mesh.unionWork();
    ASSERT_GT(counted, 2.0 * mesh.measuredWork());

    const double half = counted / 2;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        PLMeshConstruct fresh;
        UnionBudget::startFrame(half);
        fresh.construct(path, fillAttr(1), true, 1.0);
        EXPECT_EQ(fresh.route(), PLMeshRoute::kCoverage);
        EXPECT_TRUE(fresh.unionStopped());
        EXPECT_DOUBLE_EQ(UnionBudget::frameWork(), half);
        EXPECT_DOUBLE_EQ(fresh.unionWork(), half);
        EXPECT_EQ(fresh.vertices().size(), 4u);
        // A later shape of the frame finds nothing left.
        PLMeshConstruct after;
        after.construct(Caches{square(0, 0, 10)}, fillAttr(1), true, 1.0);
        EXPECT_EQ(after.route(), PLMeshRoute::kCoverage);
        UnionBudget::endFrame();
    }

    UnionBudget::startFrame(half);
    mesh.construct(path, fillAttr(1), true, 1.0);
    ASSERT_TRUE(mesh.unionStopped());
    UnionBudget::startFrame(half);
    mesh.handleChanged();
    EXPECT_FALSE(mesh.keepForFrame());
    EXPECT_DOUBLE_EQ(UnionBudget::frameWork(), half);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kCoverage);
    UnionBudget::startFrame(2 * counted);
    mesh.handleChanged();
    ASSERT_TRUE(mesh.keepForFrame());
    mesh.construct(path, fillAttr(1), true, 1.0);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kMesh);
    EXPECT_DOUBLE_EQ(UnionBudget::frameWork(), counted);
    UnionBudget::endFrame();

    PLMeshConstruct endless;
    endless.construct(Caches{toAndFro(400, 10000)}, fillAttr(1), true, 1.0);
    EXPECT_EQ(endless.route(), PLMeshRoute::kCoverage);
    EXPECT_TRUE(endless.unionStopped());
    EXPECT_DOUBLE_EQ(endless.unionWork(), static_cast<double>(WorkLimits::kMaxUnionWork));
}
