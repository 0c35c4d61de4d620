#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>
#include "ThirdParty/clipper/clipper.hpp"

#include "Render/Geometry/PolygonTriangulator.h"

using namespace Tolvane::Core;
using Ring = PolygonTriangulator::Ring;

namespace {

double ringArea(const Ring& r) {
    double s = 0;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
        s += r[j].x * r[i].y - r[i].x * r[j].y;
    return std::fabs(s) / 2;
}

// Sum of the triangles' areas over the concatenated points.
double trianglesArea(const std::vector<Ring>& rings, const std::vector<uint32_t>& idx) {
    std::vector<Vec2T<double>> all;
    for (const auto& r : rings) all.insert(all.end(), r.begin(), r.end());
    double sum = 0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const auto& a = all.at(idx[t]);
        const auto& b = all.at(idx[t + 1]);
        const auto& c = all.at(idx[t + 2]);
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    }
    return sum;
}

Ring circle(double cx, double cy, double r, int n, bool clockwise) {
    Ring ring;
    for (int i = 0; i < n; ++i) {
        const double a = (clockwise ? -1 : 1) * 2 * 3.141592653589793 * i / n;
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

// The polygons (outline and holes) of the union of the paths, as the shape mesher hands them
// over: fixed point at 1/1000, strictly simple.
std::vector<std::vector<Ring>> unionPolygons(const ClipperLib::Paths& paths) {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    std::vector<std::vector<Ring>> polygons;
    auto ring = [](const ClipperLib::Path& path) {
        Ring r;
        for (const auto& p : path) r.push_back({p.X / 1000.0, p.Y / 1000.0});
        return r;
    };
    for (ClipperLib::PolyNode* node = tree.GetFirst(); node != nullptr; node = node->GetNext()) {
        if (node->IsHole()) continue;
        polygons.push_back({ring(node->Contour)});
        for (const ClipperLib::PolyNode* hole : node->Childs)
            polygons.back().push_back(ring(hole->Contour));
    }
    return polygons;
}

// count triangles of random corners within size of (x, y), x and y random over 320 x 240 when
// spread, else 100 each: both windings, overlapping into holes that touch at their corners.
ClipperLib::Paths triangles(int count, double size, bool spread, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    ClipperLib::Paths paths;
    for (int i = 0; i < count; ++i) {
        const double x = spread ? unit(random) * (320 - size) : 100;
        const double y = spread ? unit(random) * (240 - size) : 100;
        ClipperLib::Path path;
        for (int k = 0; k < 3; ++k) {
            path.push_back({static_cast<ClipperLib::cInt>((x + unit(random) * size) * 1000),
                            static_cast<ClipperLib::cInt>((y + unit(random) * size) * 1000)});
        }
        paths.push_back(path);
    }
    return paths;
}

// A 320 x 240 rectangle with columns x rows round holes of 32 points in a grid: rays from
// the holes run through the points of the holes joined before them.
ClipperLib::Paths perforated(int columns, int rows) {
    ClipperLib::Paths paths{{{0, 0}, {320000, 0}, {320000, 240000}, {0, 240000}}};
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const double cx = (i + 0.5) * 320.0 / columns, cy = (j + 0.5) * 240.0 / rows;
            const double r = 0.3 * 240.0 / rows;
            ClipperLib::Path hole;
            for (int k = 0; k < 32; ++k) {
                const double a = -2 * 3.141592653589793 * k / 32;
                hole.push_back({static_cast<ClipperLib::cInt>((cx + r * std::cos(a)) * 1000),
                                static_cast<ClipperLib::cInt>((cy + r * std::sin(a)) * 1000)});
            }
            paths.push_back(hole);
        }
    }
    return paths;
}

}  // namespace

TEST(PolygonTriangulator, CoversShapesExactly) {
    const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Ring concave{{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}};  // an arrow head
    const Ring hole{{3, 3}, {3, 7}, {7, 7}, {7, 3}};
    const struct {
        const char* name;
        std::vector<Ring> rings;
        size_t triangles;  // 0: not checked
        double area;
    } cases[] = {
        {"convex", {square}, 2, 100},
        {"convex reversed", {Ring(square.rbegin(), square.rend())}, 2, 100},
        {"concave", {concave}, 3, ringArea(concave)},
        {"hole", {square, hole}, 8, 84},
        {"two holes",
         {{{0, 0}, {20, 0}, {20, 10}, {0, 10}},
          {{2, 2}, {8, 2}, {8, 8}, {2, 8}},
          {{12, 2}, {18, 2}, {18, 8}, {12, 8}}},
         12,
         200 - 72},
        // Strictly simple clipping output may touch itself at a vertex.
        {"touching hole", {square, {{0, 5}, {5, 2}, {5, 8}}}, 0, 100 - 15},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> idx = PolygonTriangulator::Triangulate(c.rings);
        if (c.triangles) {
            EXPECT_EQ(idx.size(), c.triangles * 3) << c.name;
        }
        EXPECT_NEAR(trianglesArea(c.rings, idx), c.area, 1e-9) << c.name;
    }
}

TEST(PolygonTriangulator, LargeRingsUseTheIndexAndStayExact) {
    const std::vector<Ring> rings{circle(0, 0, 100, 400, false), circle(10, 0, 40, 200, false),
                                  circle(-60, 0, 10, 50, true)};
    PolygonTriangulator triangulator;
    std::vector<uint32_t> idx;
    ASSERT_TRUE(triangulator.triangulate(rings, idx));
    EXPECT_EQ(idx.size(), (400 + 200 + 50 + 2 * 2 - 2) * 3u);
    EXPECT_NEAR(trianglesArea(rings, idx),
                ringArea(rings[0]) - ringArea(rings[1]) - ringArea(rings[2]), 1e-6);
}

TEST(PolygonTriangulator, DegenerateInputGivesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<Ring>> cases{
        {},
        {{}},
        {{{0, 0}, {1, 1}}},
        {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}},  // collinear
        {{{5, 5}, {5, 5}, {5, 5}}},          // one point
        {{{0, 0}, {nan, 0}, {0, 1}}},
        {{{0, 0}, {std::numeric_limits<double>::infinity(), 0}, {0, 1}}},
    };
    for (const auto& rings : cases) EXPECT_TRUE(PolygonTriangulator::Triangulate(rings).empty());

    // A self-intersecting bow tie still yields triangles inside its hull, without looping.
    const std::vector<Ring> bowTie{{{0, 0}, {10, 10}, {10, 0}, {0, 10}}};
    const auto idx = PolygonTriangulator::Triangulate(bowTie);
    EXPECT_LE(idx.size(), 12u);
}

// Large rings are split and their holes joined through a grid of their edges; the triangles are
// those of testing against every edge: on polygons with hundreds of holes touching each other and
// the outline (the union of overlapping triangles of both windings, where the ear search often
// finds no ear and splits), on holes whose bridges meet earlier holes' points (a grid of round
// holes) and on a star of 3000 points.
TEST(PolygonTriangulator, TheGridGivesTheSameTriangles) {
    Ring star;
    for (int i = 0; i < 3000; ++i) {
        const double a = 2 * 3.141592653589793 * i / 3000, r = i % 2 ? 110 : 60;
        star.push_back({160 + r * std::cos(a), 120 + r * std::sin(a)});
    }
    const struct {
        const char* name;
        std::vector<std::vector<Ring>> polygons;
    } cases[] = {
        {"stacked", unionPolygons(triangles(60, 10, false, 1))},
        {"stacked again", unionPolygons(triangles(40, 20, false, 2))},
        {"spread", unionPolygons(triangles(600, 20, true, 3))},
        {"perforated", unionPolygons(perforated(20, 15))},
        {"star", {{star}}},
    };
    PolygonTriangulator everyEdge(std::numeric_limits<size_t>::max());
    PolygonTriangulator gridded(0);
    for (const auto& c : cases) {
        size_t triangles = 0, polygon = 0;
        for (const auto& rings : c.polygons) {
            std::vector<uint32_t> expected, actual;
            everyEdge.triangulate(rings, expected);
            gridded.triangulate(rings, actual);
            ASSERT_EQ(actual, expected) << c.name << " polygon " << polygon;
            triangles += actual.size() / 3;
            ++polygon;
        }
        EXPECT_GT(triangles, 0u) << c.name;
    }
}

// Past its bound of work, or of splits, the triangulator gives up: no triangles, gaveUp true.
// Within them, the triangles do not depend on the bounds.
TEST(PolygonTriangulator, GivesUpPastItsBounds) {
    const std::vector<std::vector<Ring>> polygons = unionPolygons(triangles(60, 10, false, 1));
    const std::vector<Ring>* largest = &polygons.front();
    for (const auto& rings : polygons) {
        if (rings.size() > largest->size()) largest = &rings;
    }
    PolygonTriangulator triangulator;
    std::vector<uint32_t> unbounded, bounded, none;
    ASSERT_TRUE(triangulator.triangulate(*largest, unbounded));
    EXPECT_FALSE(triangulator.gaveUp());
    ASSERT_GT(triangulator.splits(), 0u);  // the ear search is stuck at times
    const uint64_t work = triangulator.work();
    const uint64_t splits = triangulator.splits();

    triangulator.setWorkLimit(work);
    triangulator.setSplitLimit(splits);
    ASSERT_TRUE(triangulator.triangulate(*largest, bounded));
    EXPECT_EQ(bounded, unbounded);

    triangulator.setWorkLimit(work / 2);
    EXPECT_FALSE(triangulator.triangulate(*largest, none));
    EXPECT_TRUE(triangulator.gaveUp());
    EXPECT_TRUE(none.empty());

    triangulator.setWorkLimit(UINT64_MAX);
    triangulator.setSplitLimit(splits - 1);
    EXPECT_FALSE(triangulator.triangulate(*largest, none));
    EXPECT_TRUE(triangulator.gaveUp());
    EXPECT_TRUE(none.empty());
}

namespace {

// A closed path of `vertices` points random over 320 x 240, given to two decimals as exported
// files give them, in fixed point: it crosses itself everywhere, and its union under the
// non-zero rule has hundreds of holes that touch one another and the outline at points.
ClipperLib::Path randomPath(int vertices, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    ClipperLib::Path path;
    for (int i = 0; i < vertices; ++i) {
        const double x = std::round(unit(random) * 320 * 100) / 100;
        const double y = std::round(unit(random) * 240 * 100) / 100;
        path.push_back(
            {static_cast<ClipperLib::cInt>(x * 1000), static_cast<ClipperLib::cInt>(y * 1000)});
    }
    return path;
}

}  // namespace

// Holes of a strictly simple union touch the outline, and one another, at points. A hole whose
// leftmost point lies on the outline is joined there by a bridge of no length (a bridge along the
// outline's edge through the point made triangles over other holes), and a ring that passes
// through one point twice is split there only where the two corners keep apart.
TEST(PolygonTriangulator, HolesTouchingAtPointsAreCoveredExactly) {
    const struct {
        int vertices;
        uint32_t seed;
    } cases[] = {{15, 20}, {25, 51}, {60, 8}, {300, 1}};
    PolygonTriangulator triangulator;
    for (const auto& c : cases) {
        double rings = 0, covered = 0;
        for (const auto& polygon : unionPolygons({randomPath(c.vertices, c.seed)})) {
            std::vector<uint32_t> indices;
            triangulator.triangulate(polygon, indices);
            double area = ringArea(polygon[0]);
            for (size_t h = 1; h < polygon.size(); ++h) area -= ringArea(polygon[h]);
            rings += area;
            covered += trianglesArea(polygon, indices);
        }
        EXPECT_NEAR(covered, rings, 1e-6 * rings) << c.vertices << " points, seed " << c.seed;
    }
}

// Joining thousands of holes is counted work: a union of 600 random points, whose holes once
// took most of a second to join (a walk along the outline per hole), gives up within a small
// bound, having done little more than the bound.
TEST(PolygonTriangulator, JoiningHolesCountsItsWork) {
    const auto polygons = unionPolygons({randomPath(600, 1)});
    const std::vector<Ring>* largest = &polygons.front();
    for (const auto& rings : polygons) {
        if (rings.size() > largest->size()) largest = &rings;
    }
    ASSERT_GT(largest->size(), 1000u);
    size_t points = 0;
    for (const Ring& ring : *largest) points += ring.size();
    PolygonTriangulator triangulator;
    std::vector<uint32_t> indices;
    // Building the rings and the grid alone takes a few steps per point.
    const uint64_t limit = 16 * points;
    triangulator.setWorkLimit(limit);
    EXPECT_FALSE(triangulator.triangulate(*largest, indices));
    EXPECT_TRUE(triangulator.gaveUp());
    EXPECT_TRUE(indices.empty());
    // It stops at the first check past the bound: at most one hole's or one walk's work later.
    EXPECT_LT(triangulator.work(), limit + 2 * points);
}
