// Rings of a strictly simple union nested as Clipper's own tree nests them.
#include <gtest/gtest.h>
#include "ThirdParty/clipper/clipper.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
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

namespace {

// The parent of every ring by the rule itself, ring against ring: the smallest ring of the other
// kind that a ray from beside the middle of the ring's longest edge crosses an odd number of
// times (-1: none).
std::vector<int64_t> ParentsByRule(const ClipperLib::Paths& rings) {
    double extent = 0.0;
    for (const auto& ring : rings)
        for (const auto& p : ring)
            extent = std::max(
                {extent, std::fabs(static_cast<double>(p.X)), std::fabs(static_cast<double>(p.Y))});
    const double nudge = 1e-3 + 1e-12 * extent;
    std::vector<int64_t> parent(rings.size(), -1);
    for (size_t r = 0; r < rings.size(); ++r) {
        const ClipperLib::Path& ring = rings[r];
        size_t longest = 0;
        double best = -1.0;
        for (size_t i = 0; i < ring.size(); ++i) {
            const auto& a = ring[i];
            const auto& b = ring[(i + 1) % ring.size()];
            const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
            if (dx * dx + dy * dy > best) {
                best = dx * dx + dy * dy;
                longest = i;
            }
        }
        const auto& a = ring[longest];
        const auto& b = ring[(longest + 1) % ring.size()];
        const double area = ClipperLib::Area(ring);
        const double side = area > 0 ? nudge : -nudge;
        const double ex = double(b.X - a.X), ey = double(b.Y - a.Y);
        const double length = std::sqrt(ex * ex + ey * ey);
        const double px = (double(a.X) + double(b.X)) / 2 + side * ey / length;
        const double py = (double(a.Y) + double(b.Y)) / 2 - side * ex / length;
        double smallest = std::numeric_limits<double>::infinity();
        for (size_t o = 0; o < rings.size(); ++o) {
            const double otherArea = ClipperLib::Area(rings[o]);
            if (o == r || (otherArea > 0) == (area > 0)) continue;
            unsigned crossings = 0;
            for (size_t i = 0; i < rings[o].size(); ++i) {
                const auto& p = rings[o][i];
                const auto& q = rings[o][(i + 1) % rings[o].size()];
                const double y0 = double(p.Y), y1 = double(q.Y);
                if ((y0 > py) == (y1 > py)) continue;
                if (double(p.X) + (py - y0) * double(q.X - p.X) / (y1 - y0) > px) ++crossings;
            }
            if ((crossings & 1u) != 0 && std::fabs(otherArea) < smallest) {
                smallest = std::fabs(otherArea);
                parent[r] = static_cast<int64_t>(o);
            }
        }
    }
    return parent;
}

}  // namespace

// Random unions of squares, triangles and round shapes of every size, under both rules: every
// ring gets the parent the rule gives (the walk stops early, and looks at one kind of edge only).
TEST(ContourNesting, EveryRingGetsTheParentTheRuleGives) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 60; ++trial) {
        ClipperLib::Paths paths;
        const int shapes = 5 + trial * 3;
        std::uniform_int_distribution<int> at(0, 400000), size(2000, 150000), kind(0, 2);
        for (int s = 0; s < shapes; ++s) {
            const ClipperLib::cInt x = at(random), y = at(random), side = size(random);
            switch (kind(random)) {
                case 0:
                    paths.push_back(square(x, y, side));
                    break;
                case 1:
                    paths.push_back({{x, y}, {x + side, y + side / 3}, {x + side / 4, y + side}});
                    break;
                default: {
                    ClipperLib::Path round;
                    for (int k = 0; k < 24; ++k) {
                        const double a = 2 * 3.141592653589793 * k / 24;
                        round.push_back({x + static_cast<ClipperLib::cInt>(side * std::cos(a)),
                                         y + static_cast<ClipperLib::cInt>(side * std::sin(a))});
                    }
                    paths.push_back(round);
                }
            }
        }
        for (ClipperLib::PolyFillType rule : {ClipperLib::pftEvenOdd, ClipperLib::pftNonZero}) {
            ClipperLib::Clipper clipper;
            clipper.StrictlySimple(true);
            clipper.AddPaths(paths, ClipperLib::ptSubject, true);
            ClipperLib::Paths rings;
            clipper.Execute(ClipperLib::ctUnion, rings, rule, rule);
            rings.erase(std::remove_if(rings.begin(), rings.end(),
                                       [](const ClipperLib::Path& r) { return r.size() < 3; }),
                        rings.end());
            const std::vector<int64_t> expected = ParentsByRule(rings);
            const ClipperLib::Paths kept = rings;
            ContourNesting nesting;
            nesting.nest(rings);
            // Each node's ring by its place in the list; its parent's likewise.
            auto key = [](const ClipperLib::Path& ring) {
                std::vector<std::pair<ClipperLib::cInt, ClipperLib::cInt>> points;
                for (const auto& p : ring) points.emplace_back(p.X, p.Y);
                return points;
            };
            std::map<std::vector<std::pair<ClipperLib::cInt, ClipperLib::cInt>>, int64_t> index;
            for (size_t r = 0; r < kept.size(); ++r) index[key(kept[r])] = static_cast<int64_t>(r);
            std::vector<int64_t> actual(kept.size(), -2);
            std::vector<const ClipperLib::PolyNode*> stack{&nesting.root()};
            while (!stack.empty()) {
                const ClipperLib::PolyNode* node = stack.back();
                stack.pop_back();
                for (const ClipperLib::PolyNode* child : node->Childs) {
                    actual[index.at(key(child->Contour))] =
                        node == &nesting.root() ? -1 : index.at(key(node->Contour));
                    stack.push_back(child);
                }
            }
            EXPECT_EQ(actual, expected) << "trial " << trial << " rule " << rule;
        }
    }
}
