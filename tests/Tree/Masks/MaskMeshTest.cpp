#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Render/Geometry/UnionBudget.h"
#include "Render/Shape/PLPath.h"
#include "Render/Tree/Masks/MaskMeshConstructor.h"
#include "Render/Tree/Masks/MaskPath.h"

using namespace Tolvane::Core;

namespace {

const TimeUnit kZero(static_cast<int64_t>(0), 30.0);

std::shared_ptr<PLPath> prepared(std::shared_ptr<PLPath> path) {
    path->prepareForTime(kZero, 1.0f);
    return path;
}

std::shared_ptr<PLPath> square(double x, double y, double side) {
    return prepared(PLPath::rect(RectT<double>(x, y, side, side)));
}

std::shared_ptr<PLPath> fullRect() { return square(-100000, -100000, 200000); }

double meshArea(const MaskMeshConstructor& mesh) {
    const auto& v = mesh.fillVertices();
    const auto& idx = mesh.fillIndices();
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

void build(MaskMeshConstructor& mesh,
           const std::vector<std::pair<std::vector<std::shared_ptr<PLPath>>, int>>& masks,
           float expansion = 0) {
    mesh.reset();
    for (const auto& m : masks) mesh.addClipPath(m.first, m.second, expansion);
    mesh.construct();
}

}  // namespace

TEST(MaskMeshConstructor, SquareFillAndFringe) {
    MaskMeshConstructor mesh;
    build(mesh, {{{square(10, 10, 20)}, kMaskModeAdd}});
    ASSERT_EQ(mesh.fillVertices().size(), 4u);
    EXPECT_EQ(mesh.fillIndices().size(), 6u);
    ASSERT_EQ(mesh.drawCommands().size(), 1u);
    EXPECT_EQ(mesh.drawCommands()[0].first, 0u);
    EXPECT_EQ(mesh.drawCommands()[0].count, 6u);
    for (const auto& v : mesh.fillVertices()) {
        EXPECT_TRUE(v.x == 10 || v.x == 30);
        EXPECT_TRUE(v.y == 10 || v.y == 30);
    }
    // Two per corner, the two closing vertices, the doubled first and the doubled last.
    const auto& fringe = mesh.fringeVertices();
    ASSERT_EQ(fringe.size(), 12u);
    EXPECT_EQ(fringe[0].x, fringe[1].x);
    EXPECT_EQ(fringe[10].x, fringe[11].x);
    // Every band vertex lies one pixel (diagonally at the corners) off the outline.
    for (const auto& v : fringe) {
        const float dx = std::min(std::fabs(v.x - 10), std::fabs(v.x - 30));
        const float dy = std::min(std::fabs(v.y - 10), std::fabs(v.y - 30));
        EXPECT_NEAR(dx, 1.0f, 1e-4f);
        EXPECT_NEAR(dy, 1.0f, 1e-4f);
        EXPECT_TRUE(v.u == 0.0f || v.u == 1.0f);
    }
}

TEST(MaskMeshConstructor, ModesCombineInOrder) {
    MaskMeshConstructor mesh;
    // Two overlapping Add masks give one outline.
    build(mesh, {{{square(0, 0, 20)}, kMaskModeAdd}, {{square(10, 10, 20)}, kMaskModeAdd}});
    EXPECT_NEAR(meshArea(mesh), 700, 1e-3);
    EXPECT_EQ(mesh.fringeVertices().size(), 8u * 2 + 4);

    // Add then a Subtract wholly inside: an outline with a hole; the fringe has both outlines.
    build(mesh, {{{square(0, 0, 30)}, kMaskModeAdd}, {{square(10, 10, 10)}, kMaskModeSubtract}});
    EXPECT_NEAR(meshArea(mesh), 800, 1e-3);
    EXPECT_EQ(mesh.fringeVertices().size(), 24u);
    EXPECT_FALSE(mesh.isPointInPolygon({15, 15}));
    EXPECT_TRUE(mesh.isPointInPolygon({5, 5}));
    EXPECT_TRUE(mesh.isPointInPolygon({0, 15}));  // on the outline

    const struct {
        int mode;
        double area;
    } pairs[] = {{kMaskModeIntersect, 100},
                 {kMaskModeDarken, 100},
                 {kMaskModeLighten, 700},
                 {kMaskModeDifference, 600},
                 {kMaskModeSubtract, 300}};
    for (const auto& p : pairs) {
        build(mesh, {{{square(0, 0, 20)}, kMaskModeAdd}, {{square(10, 10, 20)}, p.mode}});
        EXPECT_NEAR(meshArea(mesh), p.area, 1e-3) << p.mode;
    }
    // Disjoint masks joined by Intersect cover nothing: one draw command of count 0.
    build(mesh, {{{square(0, 0, 10)}, kMaskModeAdd}, {{square(50, 50, 10)}, kMaskModeIntersect}});
    EXPECT_TRUE(mesh.fillVertices().empty());
    ASSERT_EQ(mesh.drawCommands().size(), 1u);
    EXPECT_EQ(mesh.drawCommands()[0].count, 0u);
}

TEST(MaskMeshConstructor, FullRectangleInvertsAndExpansionOffsets) {
    MaskMeshConstructor mesh;
    build(mesh, {{{fullRect(), square(0, 0, 10)}, kMaskModeAdd}});
    EXPECT_EQ(mesh.fillVertices().size(), 8u);
    EXPECT_FALSE(mesh.isPointInPolygon({5, 5}));
    EXPECT_TRUE(mesh.isPointInPolygon({-5, 5}));
    EXPECT_NEAR(meshArea(mesh), 4e10 - 100, 1);

    build(mesh, {{{square(0, 0, 100)}, kMaskModeAdd}}, 0.05f);
    EXPECT_EQ(mesh.fillVertices().size(), 4u);

    // 5 pixels outwards with round corners: at most 100^2 + 4 * 5 * 100 + pi * 5^2 (the arcs
    // are polygons within 0.25 pixel of the circle), well above the square corners' 12100 less
    // the corner squares' 100.
    build(mesh, {{{square(0, 0, 100)}, kMaskModeAdd}}, 5.0f);
    EXPECT_LT(meshArea(mesh), 12000 + 3.14159 * 25);
    EXPECT_GT(meshArea(mesh), 12060);
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& v : mesh.fillVertices()) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    EXPECT_NEAR(minX, -5.0f, 1e-3f);
    EXPECT_NEAR(maxX, 105.0f, 1e-3f);
    EXPECT_TRUE(mesh.isPointInPolygon({-4.9f, 50}));
    EXPECT_FALSE(mesh.isPointInPolygon({-5.1f, 50}));
    build(mesh, {{{square(0, 0, 100)}, kMaskModeAdd}}, -5.0f);
    EXPECT_NEAR(meshArea(mesh), 8100, 1.0);
}

TEST(MaskMeshConstructor, SelfIntersectingAndHostileOutlines) {
    // A bow tie fills even-odd: two triangles of 25 each.
    auto bowTie = std::make_shared<PLPath>();
    bowTie->moveTo({0, 0});
    bowTie->lineTo({10, 10});
    bowTie->lineTo({10, 0});
    bowTie->lineTo({0, 10});
    bowTie->closePath();
    prepared(bowTie);
    MaskMeshConstructor mesh;
    build(mesh, {{{bowTie}, kMaskModeAdd}});
    EXPECT_NEAR(meshArea(mesh), 50, 1e-3);
    EXPECT_FALSE(mesh.isPointInPolygon({5, 2}) && mesh.isPointInPolygon({2, 5}));

    // Coordinates beyond the fixed-point range, a degenerate outline and a non-finite expansion
    // leave the coverage empty or unchanged, never throw.
    auto huge = std::make_shared<PLPath>();
    huge->moveTo({0, 0});
    huge->lineTo({1e300, 0});
    huge->lineTo({0, 1e300});
    huge->closePath();
    prepared(huge);
    auto line = std::make_shared<PLPath>();
    line->moveTo({0, 0});
    line->lineTo({5, 5});
    prepared(line);
    build(mesh, {{{huge}, kMaskModeAdd}});
    EXPECT_TRUE(mesh.fillVertices().empty());
    build(mesh, {{{square(0, 0, 10)}, kMaskModeAdd}, {{line}, kMaskModeIntersect}});
    EXPECT_TRUE(mesh.fillVertices().empty());
    EXPECT_EQ(mesh.clipCount(), 2);
    build(mesh, {{{square(0, 0, 10)}, kMaskModeAdd}}, std::nanf(""));
    EXPECT_NEAR(meshArea(mesh), 100, 1e-3);
    build(mesh, {{{square(0, 0, 10)}, kMaskModeAdd}}, 1e30f);  // held at the expansion limit
    EXPECT_FALSE(mesh.fillVertices().empty());
}

// A mask of 10000 points, every second one a spike, is cut and covers its star (its strictly
// simple pass once never ended); grown by 1.5 pixels its band's sides cross at every spike's
// neighbours, past the bound of work: the mask takes the coverage route, with no mesh at all (its
// outline kept, with the box it and its band reach), and hit tests are answered from the outline
// itself.
TEST(MaskMeshConstructor, AMaskOfManyPointsIsCutOrLeftOutForItsWork) {
    auto spiky = std::make_shared<PLPath>();
    double area = 0;
    std::vector<Vec2T<double>> points;
    for (int i = 0; i < 10000; ++i) {
        const double a = 2 * 3.141592653589793 * i / 10000, r = i % 2 ? 110.0 : 60.0;
        points.push_back({160 + r * std::cos(a), 120 + r * std::sin(a)});
    }
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        area += points[j].x * points[i].y - points[i].x * points[j].y;
    spiky->moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i) spiky->lineTo(points[i]);
    spiky->closePath();
    prepared(spiky);

    MaskMeshConstructor mesh;
    build(mesh, {{{spiky}, kMaskModeAdd}});
    EXPECT_EQ(mesh.route(), PLMeshRoute::kMesh);
    EXPECT_NEAR(meshArea(mesh), std::fabs(area) / 2, std::fabs(area) * 1e-4);
    build(mesh, {{{spiky}, kMaskModeAdd}}, 1.5f);
    EXPECT_EQ(mesh.route(), PLMeshRoute::kCoverage);
    ASSERT_EQ(mesh.outlines().size(), 1u);
    EXPECT_EQ(mesh.outlines().outline(0).size(), 10000u);
    EXPECT_TRUE(mesh.fillVertices().empty());
    EXPECT_TRUE(mesh.fillIndices().empty());
    EXPECT_TRUE(mesh.fringeVertices().empty());
    // The box the mask reaches: the spikes' tips (110 from (160, 120)), the growth and a pixel.
    const RectT<double>& reach = mesh.outlines().step(0).reach;
    EXPECT_NEAR(reach.x, 160 - 110 - 2.5, 1e-3);
    EXPECT_NEAR(reach.x + reach.width, 160 + 110 + 2.5, 1e-3);
    EXPECT_TRUE(mesh.isPointInPolygon({160, 120}));
    // The spike's tip near angle 0 lies at x 270: 1 pixel beyond it is within the growth.
    EXPECT_TRUE(mesh.isPointInPolygon({271, 120}));
    EXPECT_FALSE(mesh.isPointInPolygon({272.5f, 120}));
    // The next rebuild within the bound goes back to the mesh.
    build(mesh, {{{square(0, 0, 10)}, kMaskModeAdd}});
    EXPECT_EQ(mesh.route(), PLMeshRoute::kMesh);
    EXPECT_NEAR(meshArea(mesh), 100, 1e-3);
}

// Masks of ten random points each, every one cut from the coverage so far by a difference (an
// exclusive or): each cut multiplies the coverage's rings and crossings. Five are meshed; of a
// hundred, the group's summed work passes its bound and the whole group takes the coverage
// route, its later masks kept for that route only.
TEST(MaskMeshConstructor, ManyDifferenceMasksTakeTheCoverageRouteTogether) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::shared_ptr<PLPath>> masks;
    for (int m = 0; m < 100; ++m) {
        auto path = std::make_shared<PLPath>();
        path->moveTo({unit(random) * 320, unit(random) * 240});
        for (int k = 1; k < 10; ++k) path->lineTo({unit(random) * 320, unit(random) * 240});
        path->closePath();
        masks.push_back(prepared(path));
    }
    MaskMeshConstructor mesh;
    mesh.setFillRule(1);
    mesh.reset();
    for (int m = 0; m < 5; ++m) mesh.addClipPath({masks[m]}, kMaskModeDifference, 0.0f);
    mesh.construct();
    EXPECT_EQ(mesh.route(), PLMeshRoute::kMesh);
    EXPECT_GT(meshArea(mesh), 100.0);

    mesh.reset();
    for (const auto& mask : masks) mesh.addClipPath({mask}, kMaskModeDifference, 0.0f);
    mesh.construct();
    EXPECT_EQ(mesh.route(), PLMeshRoute::kCoverage);
    // Every mask is kept for the coverage route, and no mesh is.
    EXPECT_EQ(mesh.outlines().size(), 100u);
    EXPECT_EQ(mesh.outlines().outline(99).size(), 10u);
    EXPECT_TRUE(mesh.fillIndices().empty());
}

// The coverage route (forced) answers hit tests as the mesh does: every mode, plain or inverted
// ([full rectangle, mask]), grown, shrunk or neither, with and without the group's inversion
// (the full rectangle by exclusive or), at the points of a grid away from every outline.
TEST(MaskMeshConstructor, TheCoverageRouteAnswersHitTestsAsTheMeshDoes) {
    const int modes[] = {kMaskModeAdd,     kMaskModeSubtract, kMaskModeIntersect,
                         kMaskModeLighten, kMaskModeDarken,   kMaskModeDifference};
    // Signed distance to a square's outline (negative inside).
    auto distance = [](double x0, double y0, double side, double px, double py) {
        const double dx = std::max(x0 - px, px - (x0 + side));
        const double dy = std::max(y0 - py, py - (y0 + side));
        if (dx <= 0 && dy <= 0) return std::max(dx, dy);
        return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
    };
    MaskMeshConstructor mesh, coverage;
    coverage.setCoverageRouteForced(true);
    for (int mode : modes) {
        for (bool inverted : {false, true}) {
            for (float expansion : {0.0f, 3.0f, -3.0f}) {
                for (bool groupInverse : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "mode " << mode << " inverted " << inverted << " expansion "
                                 << expansion << " group inverse " << groupInverse);
                    std::vector<std::pair<std::vector<std::shared_ptr<PLPath>>, int>> masks = {
                        {{square(10, 10, 30)}, kMaskModeAdd}};
                    if (inverted) {
                        masks.push_back({{fullRect(), square(25, 20, 30)}, mode});
                    } else {
                        masks.push_back({{square(25, 20, 30)}, mode});
                    }
                    if (groupInverse) masks.push_back({{fullRect()}, kMaskModeDifference});
                    build(mesh, masks, expansion);
                    build(coverage, masks, expansion);
                    ASSERT_EQ(mesh.route(), PLMeshRoute::kMesh);
                    ASSERT_EQ(coverage.route(), PLMeshRoute::kCoverage);
                    for (double y = 0.3; y < 70; y += 1.3) {
                        for (double x = 0.1; x < 70; x += 1.3) {
                            const double da = distance(10, 10, 30, x, y);
                            const double db = distance(25, 20, 30, x, y);
                            // Away from the outlines and from where they are grown or shrunk
                            // to (round corners within the offsetter's 0.25).
                            const double e = expansion;
                            if (std::fabs(da) < 0.5 || std::fabs(db) < 0.5 ||
                                std::fabs(da - e) < 1.5 || std::fabs(db - e) < 1.5)
                                continue;
                            const Vec2T<float> p{static_cast<float>(x), static_cast<float>(y)};
                            ASSERT_EQ(coverage.isPointInPolygon(p), mesh.isPointInPolygon(p))
                                << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

// A mask group's clips count their work as they run. A path of 80 points going to and fro
// between two far points (edges within a few pixels of one another all along) is meshed outside
// a frame; in a frame whose budget is a tenth of what its clip counted, the clip is stopped
// there and the group takes the coverage route with the mask kept, the budget taking all that
// was left.
TEST(MaskMeshConstructor, AClipPastWhatIsLeftIsStoppedOnTheCoverageRoute) {
    auto path = std::make_shared<PLPath>();
    path->moveTo({-100, 120});
    for (int k = 0; k < 79; ++k) {
        const double e = k * 0.01;
        path->lineTo(k % 2 == 0 ? Vec2T<double>(100 + e, -100) : Vec2T<double>(100, 100 + e));
    }
    path->closePath();
    prepared(path);
    MaskMeshConstructor mesh;
    mesh.setFillRule(1);
    build(mesh, {{{path}, kMaskModeAdd}});
    ASSERT_EQ(mesh.route(), PLMeshRoute::kMesh);
    const double counted = mesh.unionWork();
    ASSERT_GT(counted, 0.0);

    UnionBudget::startFrame(counted / 10);
    build(mesh, {{{path}, kMaskModeAdd}});
    EXPECT_EQ(mesh.route(), PLMeshRoute::kCoverage);
    EXPECT_TRUE(mesh.unionStopped());
    EXPECT_DOUBLE_EQ(UnionBudget::frameWork(), counted / 10);
    EXPECT_EQ(mesh.outlines().size(), 1u);
    EXPECT_TRUE(mesh.fillIndices().empty());
    EXPECT_EQ(mesh.outlines().outline(0).size(), 80u);
    UnionBudget::endFrame();
}
