// Rings of a strictly simple union nested as Clipper's own tree nests them.
#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <vector>

#include "Render/Geometry/ContourNesting.h"

using namespace Tolvane::Core;

namespace {

ClipperLib::Path square(ClipperLib::cInt x, ClipperLib::cInt y, ClipperLib::cInt side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// Depth-first: depth, then the ring, of every node.
void walk(const ClipperLib::PolyNode& node, int depth,
          std::vector<std::pair<int, ClipperLib::Path>>& out) {
    for (const ClipperLib::PolyNode* child : node.Childs) {
        EXPECT_EQ(child->Parent, &node);
        out.emplace_back(depth, child->Contour);
        walk(*child, depth + 1, out);
    }
}

}  // namespace

// Squares in squares (even-odd: outline, hole, island, hole of the island) and squares side by
// side: the union's rings nest as in Clipper's tree, in the same order.
TEST(ContourNesting, NestsAsClippersTree) {
    ClipperLib::Paths paths;
    for (int k = 0; k < 4; ++k) paths.push_back(square(k * 10000, k * 10000, 100000 - k * 20000));
    paths.push_back(square(200000, 0, 30000));
    paths.push_back(square(200000, 50000, 30000));
    paths.push_back(square(210000, 55000, 10000));
    for (int x = 0; x < 6; ++x) paths.push_back(square(300000 + x * 20000, 7000 * x, 15000));
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    ClipperLib::Clipper again;
    again.StrictlySimple(true);
    again.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths rings;
    again.Execute(ClipperLib::ctUnion, rings, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);

    ContourNesting nesting;
    nesting.nest(rings);
    std::vector<std::pair<int, ClipperLib::Path>> expected, actual;
    walk(tree, 0, expected);
    walk(nesting.root(), 0, actual);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actual.size(), 13u);
    EXPECT_TRUE(nesting.root().IsHole());
}

// Where a hole and an island in it share edges (two overlapping round holes: the part both
// cover is filled again under the non-zero rule), the island sits under a hole, and every hole
// under an outline.
TEST(ContourNesting, AnIslandSharingEdgesWithItsHoleSitsUnderAHole) {
    auto circle = [](double cx, double cy, double r) {
        ClipperLib::Path path;
        for (int k = 0; k < 32; ++k) {
            const double a = -2 * 3.141592653589793 * k / 32;
            path.push_back({static_cast<ClipperLib::cInt>((cx + r * std::cos(a)) * 1000),
                            static_cast<ClipperLib::cInt>((cy + r * std::sin(a)) * 1000)});
        }
        return path;
    };
    ClipperLib::Paths paths{square(0, 0, 200000), circle(80, 100, 40), circle(120, 100, 40)};
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths rings;
    clipper.Execute(ClipperLib::ctUnion, rings, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    const size_t count = rings.size();
    ContourNesting nesting;
    nesting.nest(rings);
    std::vector<std::pair<int, ClipperLib::Path>> nodes;
    walk(nesting.root(), 0, nodes);
    ASSERT_EQ(nodes.size(), count);
    ASSERT_GE(count, 3u);
    for (const auto& [depth, ring] : nodes) {
        // Outlines (positive area) at even depth, holes at odd.
        EXPECT_EQ(ClipperLib::Orientation(ring), depth % 2 == 0) << depth;
    }
    EXPECT_EQ(nodes.front().first, 0);
    EXPECT_EQ(nesting.root().ChildCount(), 1);
}
