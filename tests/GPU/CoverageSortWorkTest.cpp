// The sorting of a coverage's sample lines, counted as the rasterizer resolves a box
// (CoverageSortWork): rows crowded with edges that cross one another in them count far more than
// their estimate weighs, ordinary rows next to nothing; a resolve stops where its count passes
// what is allowed, writing the rows after that row empty, the rows before it as a whole resolve
// writes them; a coverage so stopped is not kept for reuse. No GL context: the rasterizer is CPU
// code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "Render/GPU/CoverageCache.h"
#include "Render/GPU/CoverageRasterizer.h"
#include "Render/GPU/CoverageSortWork.h"

using namespace Tolvane::Core;

namespace {

constexpr int kWidth = 64;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Point {
    double x, y;
};
using Ring = std::vector<Point>;

// A closed path of `points` points alternating between y = -5 and y = height + 5 at random x:
// every row crossed by every edge, the edges crossing one another everywhere.
Ring CrowdedPath(int points, int height) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(0.0, kWidth);
    Ring ring;
    for (int i = 0; i < points; ++i) ring.push_back({x(random), i % 2 ? height + 5.0 : -5.0});
    return ring;
}

// A circle of `points` points about the box's centre.
Ring Circle(int points, int height) {
    Ring ring;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / points;
        ring.push_back({kWidth / 2.0 + 25 * std::cos(a), height / 2.0 + 25 * std::sin(a)});
    }
    return ring;
}

struct Resolved {
    std::vector<uint8_t> bytes;
    double estimate = 0.0;
    double sortWork = 0.0;
    bool stopped = false;
};

// Resolves the ring in a kWidth x height box with `allowed` units of sorting.
Resolved Resolve(const Ring& ring, int height, double allowed) {
    CoverageRasterizer raster;
    Resolved resolved;
    resolved.bytes.assign(static_cast<size_t>(kWidth) * height, 7);
    EXPECT_TRUE(raster.begin(kWidth, height));
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        raster.addEdge(a.x, a.y, b.x, b.y);
    }
    resolved.estimate = raster.workEstimate();
    CoverageSortWork::start(allowed);
    raster.resolve(CoverageRasterizer::Rule::kNonZero, true, resolved.bytes.data(), kWidth);
    resolved.sortWork = CoverageSortWork::taken();
    resolved.stopped = raster.stopped();
    CoverageSortWork::start(kInfinity);
    return resolved;
}

}  // namespace

// 4000 edges crossing all 16 rows of a box 64 px wide (62 crossings a pixel of a line) pass
// several others from one line to the next, and lines too far out of order to sort by insertion
// are sorted whole by the bits of x: their sorting counts about as much as the estimate again
// (which weighs 1 an edge a line). A circle's lines keep their order from one to the next: its
// sorting counts a few hundredths of its estimate.
TEST(CoverageSortWork, CrowdedRowsCountTheirSorting) {
    const struct {
        const char* what;
        Ring ring;
        int height;
        double least, most;  // sorting counted over the estimate
    } cases[] = {
        {"crowded path", CrowdedPath(4000, 16), 16, 0.5, 2.0},
        {"circle", Circle(256, 64), 64, 0.0, 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Resolved resolved = Resolve(c.ring, c.height, kInfinity);
        EXPECT_FALSE(resolved.stopped);
        EXPECT_GE(resolved.sortWork / resolved.estimate, c.least);
        EXPECT_LE(resolved.sortWork / resolved.estimate, c.most);
    }
}

// 20000 edges crossing the 8 rows of a box 64 px wide (312 crossings a pixel of a line) are too
// far out of order from line to line to sort by insertion: the lines, sorted whole by the bits of
// x, give the coverage worked out line by line by brute force:
// on each of a row's 16 sample lines (at row + (k + 1/2) / 16) every edge's crossing, sorted, the
// rule walked along them, each covered span's share of each pixel at 1/16. Within one step of
// 255 (x is found from each edge's ends, rounded differently).
TEST(CoverageSortWork, CrowdedLinesSortedWholeCoverWhatTheyShould) {
    const int height = 8;
    const Ring ring = CrowdedPath(20000, height);
    for (const auto rule :
         {CoverageRasterizer::Rule::kNonZero, CoverageRasterizer::Rule::kEvenOdd}) {
        SCOPED_TRACE(rule == CoverageRasterizer::Rule::kNonZero ? "non-zero" : "even-odd");
        CoverageRasterizer raster;
        ASSERT_TRUE(raster.begin(kWidth, height));
        for (size_t i = 0; i < ring.size(); ++i) {
            const Point& a = ring[i];
            const Point& b = ring[(i + 1) % ring.size()];
            raster.addEdge(a.x, a.y, b.x, b.y);
        }
        std::vector<uint8_t> got(static_cast<size_t>(kWidth) * height);
        raster.resolve(rule, true, got.data(), kWidth);
        int worst = 0;
        for (int row = 0; row < height; ++row) {
            std::vector<double> covered(kWidth, 0.0);
            for (int k = 0; k < 16; ++k) {
                const double y = row + (k + 0.5) / 16;
                std::vector<std::pair<double, int>> crossings;
                for (size_t i = 0; i < ring.size(); ++i) {
                    const Point& a = ring[i];
                    const Point& b = ring[(i + 1) % ring.size()];
                    crossings.push_back(
                        {a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x), b.y > a.y ? 1 : -1});
                }
                std::sort(crossings.begin(), crossings.end());
                int winding = 0;
                for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                    winding += crossings[i].second;
                    const bool inside = rule == CoverageRasterizer::Rule::kNonZero
                                            ? winding != 0
                                            : (winding & 1) != 0;
                    if (!inside) continue;
                    const double from = std::clamp(crossings[i].first, 0.0, double{kWidth});
                    const double to = std::clamp(crossings[i + 1].first, 0.0, double{kWidth});
                    for (int x = static_cast<int>(from); x < kWidth && x < to; ++x)
                        covered[x] +=
                            (std::min(to, x + 1.0) - std::max(from, static_cast<double>(x))) / 16;
                }
            }
            for (int x = 0; x < kWidth; ++x) {
                const int want = static_cast<int>(std::lround(covered[x] * 255));
                worst =
                    std::max(worst, std::abs(got[static_cast<size_t>(row) * kWidth + x] - want));
            }
        }
        EXPECT_LE(worst, 1);
    }
}

// Allowed a part of what the crowded box's sorting counts, its resolve stops in the row where
// the count passes it: the rows above are those of the whole resolve, the rows below empty; the
// count stops within one row's sorting past what is allowed. Allowed all of it, the resolve is
// whole.
TEST(CoverageSortWork, AResolveStopsWhereItsSortingPassesWhatIsAllowed) {
    const int height = 16;
    const Ring ring = CrowdedPath(4000, height);
    const Resolved whole = Resolve(ring, height, kInfinity);
    const double perRow = whole.sortWork / height;
    for (const double part : {0.0, 0.3, 0.7, 1.0}) {
        SCOPED_TRACE(part);
        const Resolved resolved = Resolve(ring, height, whole.sortWork * part);
        if (part == 1.0) {
            EXPECT_FALSE(resolved.stopped);
            EXPECT_EQ(resolved.bytes, whole.bytes);
            continue;
        }
        EXPECT_TRUE(resolved.stopped);
        EXPECT_GT(resolved.sortWork, whole.sortWork * part);
        EXPECT_LT(resolved.sortWork, whole.sortWork * part + 2 * perRow);
        // The row it stopped in: each row counts about as much as another.
        const int rows = static_cast<int>(std::lround(resolved.sortWork / perRow));
        for (int row = 0; row < height; ++row) {
            const auto begin = resolved.bytes.begin() + row * kWidth;
            const std::vector<uint8_t> got(begin, begin + kWidth);
            const auto wholeBegin = whole.bytes.begin() + row * kWidth;
            const std::vector<uint8_t> full(wholeBegin, wholeBegin + kWidth);
            if (row < rows - 1) {
                EXPECT_EQ(got, full) << "row " << row;
            } else if (row > rows) {
                EXPECT_EQ(got, std::vector<uint8_t>(kWidth, 0)) << "row " << row;
            }
        }
    }
}

// A coverage whose resolve was stopped is not whole: it is not kept for reuse, while the next
// count (a new coverage allowed its work) keeps again.
TEST(CoverageSortWork, ACoverageStoppedShortIsNotKept) {
    CoverageCache cache(1 << 20);
    const PixelBox box{0, 0, 8, 8};
    CoverageCache::Digest digest;
    digest.add(uint64_t{1});
    const std::vector<uint8_t> bytes(64, 200);
    CoverageSortWork::start(10.0);
    EXPECT_FALSE(CoverageSortWork::take(11.0));
    EXPECT_FALSE(cache.keep(digest.key(box), bytes.data()));
    EXPECT_EQ(cache.find(digest.key(box)), nullptr);
    CoverageSortWork::start(10.0);
    EXPECT_TRUE(cache.keep(digest.key(box), bytes.data()));
    EXPECT_NE(cache.find(digest.key(box)), nullptr);
    CoverageSortWork::start(kInfinity);
}
