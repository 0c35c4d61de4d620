#include <cmath>
#include <limits>

#include <gtest/gtest.h>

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
