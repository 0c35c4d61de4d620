// The area check of a triangulation: triangles that cover their polygon exactly pass, a triangle
// left out or laid over a hole fails.
#include <gtest/gtest.h>

#include <vector>

#include "Render/Geometry/MeshAreaCheck.h"

using namespace Tolvane::Core;
using Ring = PolygonTriangulator::Ring;

TEST(MeshAreaCheck, PassesExactCoverAndFailsMissingOrExtraTriangles) {
    // A 10 x 10 square (points 0..3) with a 2 x 2 square hole (points 4..7): area 96.
    const std::vector<Ring> rings = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                     {{4, 4}, {4, 6}, {6, 6}, {6, 4}}};
    MeshAreaCheck check;
    const std::vector<uint32_t> exact = PolygonTriangulator::Triangulate(rings);
    ASSERT_EQ(exact.size(), 8u * 3);
    const MeshAreaCheck::Result result = check.check(rings, exact);
    EXPECT_TRUE(result.covers);
    EXPECT_DOUBLE_EQ(result.ringArea, 96.0);
    EXPECT_DOUBLE_EQ(result.triangleArea, 96.0);
    EXPECT_GT(result.tolerance, 0.0);
    EXPECT_LT(result.tolerance, 1e-9);

    const struct {
        const char* name;
        std::vector<uint32_t> indices;
    } failing[] = {
        {"a triangle left out", std::vector<uint32_t>(exact.begin() + 3, exact.end())},
        {"the hole covered as well",
         [&] {
             std::vector<uint32_t> v = exact;
             v.insert(v.end(), {4, 5, 6, 4, 6, 7});
             return v;
         }()},
        {"no triangles", {}},
        {"an index past the points", {0, 1, 8}},
    };
    for (const auto& c : failing) EXPECT_FALSE(check.check(rings, c.indices).covers) << c.name;

    // Flat input with no triangles passes: nothing is left bare.
    EXPECT_TRUE(check.check({{{0, 0}, {1, 1}, {2, 2}}}, {}).covers);
}

// The slack a caller allows (a share of a pixel) lets a sliver pass, never a missing triangle:
// a 10 x 10 square with an extra sliver of area 0.001 over its edge.
TEST(MeshAreaCheck, SlackLetsASliverPassButNotAMissingTriangle) {
    const std::vector<Ring> rings = {{{0, 0}, {10, 0}, {10, 10}, {5, 10.0002}, {0, 10}}};
    const std::vector<uint32_t> square = {0, 1, 2, 0, 2, 4};
    MeshAreaCheck check;
    const double slack = 1.0 / 256;
    EXPECT_FALSE(check.check(rings, square).covers);
    EXPECT_TRUE(check.check(rings, square, slack).covers);
    EXPECT_FALSE(check.check(rings, {0, 1, 2}, slack).covers);
}
