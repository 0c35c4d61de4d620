// Clusters of meeting boxes, and unions run cluster by cluster: the rings of the one union.
#include <gtest/gtest.h>
#include "ThirdParty/clipper/clipper.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Render/Geometry/BoxClusters.h"

using namespace Tolvane::Core;
using Box = BoxClusters::Box;

namespace {

bool meet(const Box& a, const Box& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

Box boxOf(const ClipperLib::Path& path) {
    Box box{path[0].X, path[0].Y, path[0].X, path[0].Y};
    for (const auto& p : path) {
        box.minX = std::min<int64_t>(box.minX, p.X);
        box.minY = std::min<int64_t>(box.minY, p.Y);
        box.maxX = std::max<int64_t>(box.maxX, p.X);
        box.maxY = std::max<int64_t>(box.maxY, p.Y);
    }
    return box;
}

ClipperLib::Paths unite(const ClipperLib::Paths& paths) {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths rings;
    clipper.Execute(ClipperLib::ctUnion, rings, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return rings;
}

// Area of the rings (holes count negative).
double area(const ClipperLib::Paths& rings) {
    double sum = 0.0;
    for (const auto& ring : rings) sum += ClipperLib::Area(ring);
    return std::fabs(sum);
}

}  // namespace

TEST(BoxClusters, MeetingBoxesShareAClusterNumberedByItsFirstBox) {
    const std::vector<Box> boxes = {
        {0, 0, 10, 10},    // 0
        {50, 0, 60, 10},   // 1: apart
        {10, 10, 20, 20},  // 0: touches box 0 at a corner
        {30, 0, 40, 5},    // 2
        {19, 0, 31, 1},    // joins 0 (through box 2's corner) and 2
        {50, 50, 51, 51},  // 3
    };
    uint32_t count = 0;
    const std::vector<uint32_t> cluster = BoxClusters::Group(boxes, count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(cluster, (std::vector<uint32_t>{0, 1, 0, 0, 0, 2}));

    // Random boxes: no two boxes of different clusters meet.
    std::mt19937 random(3);
    std::uniform_int_distribution<int64_t> at(0, 1000), side(0, 30);
    std::vector<Box> many;
    for (int i = 0; i < 2000; ++i) {
        const int64_t x = at(random), y = at(random);
        many.push_back({x, y, x + side(random), y + side(random)});
    }
    const std::vector<uint32_t> of = BoxClusters::Group(many, count);
    EXPECT_GT(count, 10u);
    uint32_t seen = 0;
    for (size_t i = 0; i < many.size(); ++i) {
        EXPECT_LE(of[i], seen);  // numbered in order of first boxes
        seen = std::max(seen, of[i] + 1);
        for (size_t j = i + 1; j < many.size(); ++j) {
            if (of[i] != of[j]) {
                ASSERT_FALSE(meet(many[i], many[j])) << i << " " << j;
            }
        }
    }
}

// Outlines of different clusters cannot cross or touch: uniting each cluster apart gives the
// region of one union of all, here of 800 triangles of both windings overlapping into holes.
// The same to Clipper's rounding only: its strictly simple pass moves a point where two edges
// pass within a unit of one another at the height of any point of the union, and the points of
// other clusters change those heights.
TEST(BoxClusters, UnitingClustersApartGivesTheRegionOfOneUnion) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    ClipperLib::Paths paths;
    std::vector<Box> boxes;
    for (int i = 0; i < 800; ++i) {
        const double x = unit(random) * 300, y = unit(random) * 220;
        ClipperLib::Path triangle;
        for (int k = 0; k < 3; ++k) {
            triangle.push_back({static_cast<ClipperLib::cInt>((x + unit(random) * 12) * 100) * 10,
                                static_cast<ClipperLib::cInt>((y + unit(random) * 12) * 100) * 10});
        }
        paths.push_back(triangle);
        boxes.push_back(boxOf(triangle));
    }
    uint32_t count = 0;
    const std::vector<uint32_t> cluster = BoxClusters::Group(boxes, count);
    ASSERT_GT(count, 20u);
    ClipperLib::Paths apart;
    for (uint32_t k = 0; k < count; ++k) {
        ClipperLib::Paths members;
        for (size_t i = 0; i < paths.size(); ++i) {
            if (cluster[i] == k) members.push_back(paths[i]);
        }
        const ClipperLib::Paths rings = unite(members);
        apart.insert(apart.end(), rings.begin(), rings.end());
    }
    const ClipperLib::Paths whole = unite(paths);
    EXPECT_GT(area(whole), 1e9);  // about 40000 square pixels of 10^6 units
    EXPECT_NEAR(area(apart), area(whole), 1e4);
    // What lies in one and not the other: under a hundredth of a square pixel in all.
    ClipperLib::Clipper difference;
    difference.AddPaths(whole, ClipperLib::ptSubject, true);
    difference.AddPaths(apart, ClipperLib::ptClip, true);
    ClipperLib::Paths either;
    difference.Execute(ClipperLib::ctXor, either, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    EXPECT_LT(area(either), 1e4);
    EXPECT_NEAR(static_cast<double>(apart.size()), static_cast<double>(whole.size()), 5.0);
}
