// The coverage of outlines on the CPU: against an exact fill found by dense point sampling
// (winding by crossing count), against pixel areas worked out by hand, and for windings of any
// count. No GL context: the rasterizer is CPU code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Render/GPU/CoverageRasterizer.h"

using namespace Tolvane::Core;
using Rule = CoverageRasterizer::Rule;

namespace {

struct Point {
    double x, y;
};
using Ring = std::vector<Point>;
using Rings = std::vector<Ring>;

constexpr double kPi = 3.14159265358979323846;

void AddRings(CoverageRasterizer& raster, const Rings& rings) {
    for (const Ring& ring : rings) {
        for (size_t i = 0; i < ring.size(); ++i) {
            const Point& a = ring[i];
            const Point& b = ring[(i + 1) % ring.size()];
            raster.addEdge(a.x, a.y, b.x, b.y);
        }
    }
}

class CoverageRasterizerTest : public ::testing::Test {
protected:
    // The coverage of rings in a width x height box, row 0 first.
    std::vector<uint8_t> draw(int width, int height, const Rings& rings, Rule rule,
                              bool antiAlias = true) {
        EXPECT_TRUE(mRaster.begin(width, height));
        AddRings(mRaster, rings);
        std::vector<uint8_t> out(static_cast<size_t>(width) * height, 77);
        mRaster.resolve(rule, antiAlias, out.data(), static_cast<size_t>(width));
        return out;
    }

    // One rasterizer for every box of a test: what one box leaves in its scratch must not show
    // in the next.
    CoverageRasterizer mRaster;
};

// The exact fill under both rules: samples x samples points a pixel, each inside when the
// winding number of the rings round it (the signed crossings of a line from it to the left)
// passes the rule. Each pixel's covered share, row 0 first.
struct Exact {
    std::vector<double> nonZero, evenOdd;
    const std::vector<double>& operator[](Rule rule) const {
        return rule == Rule::kNonZero ? nonZero : evenOdd;
    }
};

Exact SampledCoverage(int width, int height, const Rings& rings, int samples = 64) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    // The edges reaching each row of pixels.
    std::vector<std::vector<Edge>> rows(height);
    for (const Ring& ring : rings) {
        for (size_t i = 0; i < ring.size(); ++i) {
            const Point& a = ring[i];
            const Point& b = ring[(i + 1) % ring.size()];
            if (a.y == b.y) continue;
            const Edge e{a.x, a.y, b.x, b.y, b.y > a.y ? 1 : -1};
            const double lo = std::max(std::min(a.y, b.y), 0.0);
            const double hi = std::min(std::max(a.y, b.y), static_cast<double>(height));
            for (int r = static_cast<int>(lo); r < height && r <= hi; ++r) rows[r].push_back(e);
        }
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    Exact exact{std::vector<double>(pixels), std::vector<double>(pixels)};
    std::vector<std::pair<double, int>> crossings;
    std::vector<int> counts[2] = {std::vector<int>(width), std::vector<int>(width)};
    const int columns = width * samples;
    // Sample columns j at x = (j + 0.5) / samples with from <= x < to, counted per pixel.
    const auto count = [&](std::vector<int>& into, double from, double to) {
        const auto column = [&](double x) {
            return static_cast<int>(
                std::clamp(std::ceil(x * samples - 0.5), 0.0, static_cast<double>(columns)));
        };
        const int j1 = column(to);
        for (int j = column(from); j < j1;) {
            const int px = j / samples;
            const int end = std::min(j1, (px + 1) * samples);
            into[px] += end - j;
            j = end;
        }
    };
    for (int r = 0; r < height; ++r) {
        for (std::vector<int>& c : counts) std::fill(c.begin(), c.end(), 0);
        for (int k = 0; k < samples; ++k) {
            const double y = r + (k + 0.5) / samples;
            crossings.clear();
            for (const Edge& e : rows[r]) {
                // Half open: an edge holds its upper end and not its lower one.
                const bool crosses = e.dir > 0 ? (e.y0 <= y && y < e.y1) : (e.y1 <= y && y < e.y0);
                if (!crosses) continue;
                crossings.emplace_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].second;
                if (winding != 0) count(counts[0], crossings[i].first, crossings[i + 1].first);
                if (winding & 1) count(counts[1], crossings[i].first, crossings[i + 1].first);
            }
        }
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(r) * width + x;
            exact.nonZero[i] = static_cast<double>(counts[0][x]) / (samples * samples);
            exact.evenOdd[i] = static_cast<double>(counts[1][x]) / (samples * samples);
        }
    }
    return exact;
}

double Psnr(const std::vector<uint8_t>& drawn, const std::vector<double>& exact) {
    double sum = 0.0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const double d = drawn[i] - exact[i] * 255.0;
        sum += d * d;
    }
    const double mse = sum / drawn.size();
    return mse == 0.0 ? std::numeric_limits<double>::infinity()
                      : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Pixels the exact fill covers wholly that are drawn below 250.
int Holes(const std::vector<uint8_t>& drawn, const std::vector<double>& exact) {
    int holes = 0;
    for (size_t i = 0; i < drawn.size(); ++i) holes += exact[i] >= 0.999 && drawn[i] < 250;
    return holes;
}

Rings RandomPath(int points, uint32_t seed, double width, double height) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Ring ring;
    for (int i = 0; i < points; ++i) ring.push_back({unit(random) * width, unit(random) * height});
    return {ring};
}

Ring Circle(double cx, double cy, double radius, int points) {
    Ring ring;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * kPi * i / points;
        ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return ring;
}

// count circles 120 to 220 px wide over a 320 x 240 box.
Rings Circles(int count, int points, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Rings rings;
    for (int c = 0; c < count; ++c) {
        const double radius = 60 + unit(random) * 50;
        const double cx = 100 + unit(random) * 120, cy = 70 + unit(random) * 100;
        rings.push_back(Circle(cx, cy, radius, points));
    }
    return rings;
}

Ring Rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The area of a simple ring (edges crossing no other) inside the pixel at (px, py): the ring cut
// to each side of the pixel in turn, then the area of what is left (a concave ring may leave
// pieces joined along a side of the pixel: they add no area). Signed: positive where the ring
// runs clockwise on screen (y down).
double AreaInPixel(const Ring& ring, int px, int py) {
    Ring cut = ring, next;
    // Keeps the points p with sign * (p.x or p.y) <= sign * bound.
    const auto keep = [&](bool alongX, double sign, double bound) {
        next.clear();
        const auto inside = [&](const Point& p) {
            return sign * ((alongX ? p.x : p.y) - bound) <= 0;
        };
        for (size_t i = 0; i < cut.size(); ++i) {
            const Point& a = cut[i];
            const Point& b = cut[(i + 1) % cut.size()];
            if (inside(a)) next.push_back(a);
            if (inside(a) != inside(b)) {
                const double t = alongX ? (bound - a.x) / (b.x - a.x) : (bound - a.y) / (b.y - a.y);
                next.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
            }
        }
        cut.swap(next);
    };
    keep(true, -1, px);
    keep(true, 1, px + 1.0);
    keep(false, -1, py);
    keep(false, 1, py + 1.0);
    double twice = 0;
    for (size_t i = 0; i < cut.size(); ++i) {
        const Point& a = cut[i];
        const Point& b = cut[(i + 1) % cut.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

// The byte a pixel of the rectangle [x0, x1] x [y0, y1] takes: its area in the pixel, rounded.
uint8_t RectByte(double x0, double y0, double x1, double y1, int px, int py) {
    const double w = std::max(0.0, std::min(x1, px + 1.0) - std::max(x0, static_cast<double>(px)));
    const double h = std::max(0.0, std::min(y1, py + 1.0) - std::max(y0, static_cast<double>(py)));
    return static_cast<uint8_t>(std::lround(w * h * 255.0));
}

}  // namespace

// Costly outlines against the exact fill: at least 40 dB and no hole where the fill covers a
// pixel wholly. Where one pixel holds windings that are not neighbours (0 and 2 on the sides of
// stacked copies, many edges of a self-crossing path or of overlapping circles through one
// pixel) the rule must be applied to each point's winding, not to the pixel's mean.
TEST_F(CoverageRasterizerTest, MatchesTheSampledFill) {
    // A star whose points lie far outside the box on every side.
    Ring spikes;
    for (int i = 0; i < 10; ++i) {
        const double a = 2 * kPi * i / 10, r = i % 2 ? 40.0 : 4000.0;
        spikes.push_back({160.3 + r * std::cos(a), 120.7 + r * std::sin(a)});
    }
    Ring star;
    for (int i = 0; i < 5; ++i) {
        const double a = 2 * kPi * (2 * i) / 5 - kPi / 2;
        star.push_back({160.37 + 100.3 * std::cos(a), 120.61 + 100.3 * std::sin(a)});
    }
    const struct {
        const char* name;
        Rings rings;
    } cases[] = {
        {"random path of 300 points", RandomPath(300, 7, 320, 240)},
        {"random path of 2000 points", RandomPath(2000, 5, 320, 240)},
        {"1000 circles", Circles(1000, 64, 11)},
        {"256 stacked squares", Rings(256, Rect(60.3, 50.6, 250.7, 190.2))},
        {"255 stacked circles", Rings(255, Circle(160.2, 120.3, 90, 64))},
        // 0.05 px wide at its widest, across the box at a slant.
        {"thin sliver", {{{3.3, 2.1}, {317.2, 231.4}, {3.35, 2.1}}}},
        {"star reaching out of every side", {spikes}},
        // Drawn through every second point: its edges cross, in rows where edges also end.
        {"five-pointed star", {star}},
    };
    for (const auto& c : cases) {
        const Exact exact = SampledCoverage(320, 240, c.rings);
        for (const Rule rule : {Rule::kNonZero, Rule::kEvenOdd}) {
            const std::vector<uint8_t> drawn = draw(320, 240, c.rings, rule);
            const char* name = rule == Rule::kNonZero ? "non-zero" : "even-odd";
            EXPECT_GE(Psnr(drawn, exact[rule]), 40.0) << c.name << ", " << name;
            EXPECT_EQ(Holes(drawn, exact[rule]), 0) << c.name << ", " << name;
        }
    }
}

// A pixel inside n copies of one square has winding n, whatever n: non-zero covers it for every
// n, even-odd for odd n only; the pixels outside stay empty, and the pixels on the sides take
// their area whatever the parity (the copies' sides lie on one another, and merge into one side
// in the rows where they start and end too).
TEST_F(CoverageRasterizerTest, CountsEveryWindingOfStackedSquares) {
    const struct {
        int copies;
        Rule rule;
        bool covered;
    } cases[] = {
        {1, Rule::kNonZero, true},      {256, Rule::kNonZero, true},
        {512, Rule::kNonZero, true},    {768, Rule::kNonZero, true},
        {100000, Rule::kNonZero, true}, {2, Rule::kEvenOdd, false},
        {256, Rule::kEvenOdd, false},   {257, Rule::kEvenOdd, true},
        {100001, Rule::kEvenOdd, true},
    };
    for (const auto& c : cases) {
        const Rings rings(static_cast<size_t>(c.copies), Rect(2.3, 1.637, 13.7, 9.1923));
        const std::vector<uint8_t> drawn = draw(16, 11, rings, c.rule);
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int expected = c.covered ? RectByte(2.3, 1.637, 13.7, 9.1923, x, y) : 0;
                EXPECT_NEAR(drawn[y * 16 + x], expected, 1)
                    << c.copies << " copies at " << x << ", " << y;
            }
        }
    }
}

// Rows where edges start or end (an outline's corners) are cut at those heights into slabs, each
// as exact as a row that edges cross whole: pixels take their area whatever height the corners
// lie at. Sampled on 16 lines those rows would be off by up to 1/32 of a row along a level side
// (a rectangle's top at 36.72 would cover 0.25 of row 36, not 0.28).
TEST_F(CoverageRasterizerTest, ExactWhereEdgesStartOrEnd) {
    // The rectangle from (10.3, 36.72) to (90.6, 60.41) covers 0.28 of row 36 (71.4 of 255) and
    // 0.41 of row 60 (104.6) between its sides; its corners 0.7 x 0.28 (50.0), 0.6 x 0.28
    // (42.8), 0.7 x 0.41 (73.2) and 0.6 x 0.41 (62.7).
    const std::vector<uint8_t> rect =
        draw(100, 64, {Rect(10.3, 36.72, 90.6, 60.41)}, Rule::kNonZero);
    for (int x = 11; x < 90; ++x) {
        EXPECT_NEAR(rect[36 * 100 + x], 71, 1) << x;
        EXPECT_NEAR(rect[60 * 100 + x], 105, 1) << x;
    }
    EXPECT_NEAR(rect[36 * 100 + 10], 50, 1);
    EXPECT_NEAR(rect[36 * 100 + 90], 43, 1);
    EXPECT_NEAR(rect[60 * 100 + 10], 73, 1);
    EXPECT_NEAR(rect[60 * 100 + 90], 63, 1);

    // Every pixel against the area of the rings cut to it (no two rings overlap but a hole in
    // its ring, drawn the other way round: both rules agree).
    const Ring circle = Circle(30.17, 14.61, 12.3, 64);
    const struct {
        const char* name;
        Rings rings;
    } cases[] = {
        {"triangle", {{{3.37, 2.72}, {57.9, 3.41}, {21.2, 27.85}}}},
        // Two corners a row, with edges level and steep on either side of them.
        {"arrow",
         {{{4.3, 14.37},
           {20.6, 3.81},
           {20.6, 9.26},
           {55.7, 8.93},
           {55.7, 19.62},
           {20.6, 19.41},
           {20.6, 25.13}}}},
        // Up to four corners a row at its top and bottom.
        {"circle of 64 points", {circle}},
        {"square with a hole",
         {Rect(5.2, 3.43, 50.8, 26.57),
          Ring{{18.6, 9.71}, {18.6, 17.06}, {36.4, 17.06}, {36.4, 9.71}}}},
        // Its left corners outside the box: the rows they lie in hold parts of edges along the
        // box's left side.
        {"over the left side", {{{-7.3, 3.37}, {41.6, 6.52}, {33.2, 24.81}, {-4.1, 21.09}}}},
    };
    for (const auto& c : cases) {
        for (const Rule rule : {Rule::kNonZero, Rule::kEvenOdd}) {
            const std::vector<uint8_t> drawn = draw(60, 30, c.rings, rule);
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 60; ++x) {
                    double area = 0;
                    for (const Ring& ring : c.rings) area += AreaInPixel(ring, x, y);
                    EXPECT_NEAR(drawn[y * 60 + x], std::fabs(area) * 255, 1)
                        << c.name << (rule == Rule::kNonZero ? ", non-zero" : ", even-odd")
                        << " at " << x << ", " << y;
                }
            }
        }
    }
}

// Windings of opposite direction cancel exactly: a square and its reverse leave nothing, a
// reversed square inside another cuts a hole under non-zero.
TEST_F(CoverageRasterizerTest, OppositeWindingsCancel) {
    const Ring outer = Rect(1.25, 1.5, 11.75, 9.5);
    const Ring reversed(outer.rbegin(), outer.rend());
    const std::vector<uint8_t> none = draw(13, 11, {outer, reversed}, Rule::kNonZero);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t v) { return v == 0; }));

    const Ring inner = Rect(4, 3, 8, 7);
    const std::vector<uint8_t> holed =
        draw(13, 11, {outer, Ring(inner.rbegin(), inner.rend())}, Rule::kNonZero);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 13; ++x) {
            const int expected = RectByte(1.25, 1.5, 11.75, 9.5, x, y) - RectByte(4, 3, 8, 7, x, y);
            EXPECT_NEAR(holed[y * 13 + x], expected, 1) << x << ", " << y;
        }
    }
}

// Two overlapping rectangles: non-zero covers their union, even-odd all but their overlap, in
// the pixels where both cross as well (rows where one's sides end and the other's go on).
TEST_F(CoverageRasterizerTest, OverlapsByRule) {
    const double a[4] = {1.25, 1.53, 7.5, 6.27}, b[4] = {4.4, 3.19, 10.75, 8.46};
    const Rings rings = {Rect(a[0], a[1], a[2], a[3]), Rect(b[0], b[1], b[2], b[3])};
    const std::vector<uint8_t> nonZero = draw(12, 10, rings, Rule::kNonZero);
    const std::vector<uint8_t> evenOdd = draw(12, 10, rings, Rule::kEvenOdd);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            const int inA = RectByte(a[0], a[1], a[2], a[3], x, y);
            const int inB = RectByte(b[0], b[1], b[2], b[3], x, y);
            const int both = RectByte(b[0], b[1], a[2], a[3], x, y);
            EXPECT_NEAR(nonZero[y * 12 + x], inA + inB - both, 1) << x << ", " << y;
            EXPECT_NEAR(evenOdd[y * 12 + x], inA + inB - 2 * both, 1) << x << ", " << y;
        }
    }
}

// Outlines reaching out of the box are cut to it: each pixel keeps the area of the part inside
// it, whichever side the rest lies on, even thousands of millions of pixels away.
TEST_F(CoverageRasterizerTest, CutsOutlinesToTheBox) {
    const struct {
        const char* name;
        double x0, y0, x1, y1;
    } cases[] = {
        {"over the left side", -20, 2.5, 4.5, 6.25},
        {"over the right side", 5.25, 1.75, 30, 7},
        {"over row 0", 2.5, -8, 6.75, 3.25},
        {"over the last row", 1.5, 5.75, 8.25, 20},
        {"over every side", -3, -4.5, 12.5, 10.5},
        {"1e9 outside every side", -1e9, -1e9, 1e9, 1e9},
        {"1e12 outside every side", -1e12, -1e12, 1e12, 1e12},
        {"wholly left", -9, 2, -1, 5},
        {"wholly right", 10, 2, 19, 5},
        {"wholly before row 0", 1, -9, 5, -0.5},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> drawn =
            draw(10, 8, {Rect(c.x0, c.y0, c.x1, c.y1)}, Rule::kNonZero);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                EXPECT_NEAR(drawn[y * 10 + x], RectByte(c.x0, c.y0, c.x1, c.y1, x, y), 1)
                    << c.name << " at " << x << ", " << y;
            }
        }
    }
    // Slanted edges from far outside: a triangle with a corner 1e9 px away, against the exact
    // fill.
    const Rings far = {{{2.5, 1.5}, {1e9, 3e9}, {-2e9, 1e9}}};
    const std::vector<uint8_t> drawn = draw(40, 30, far, Rule::kNonZero);
    const std::vector<double> exact = SampledCoverage(40, 30, far).nonZero;
    for (size_t i = 0; i < drawn.size(); ++i) EXPECT_NEAR(drawn[i], exact[i] * 255, 3) << i;
}

// Sides left of the box count into each row's winding left of it, whole rows at once and the
// rows they end in by their share: squares far larger than the box, their sides all outside it,
// cover it whole under non-zero and by parity under even-odd; copies whose left sides lie
// outside and whose other sides cross the box keep every pixel's area.
TEST_F(CoverageRasterizerTest, CountsWindingsLeftOfTheBox) {
    const struct {
        int copies;
        Rule rule;
        uint8_t expected;
    } outside[] = {
        {1000, Rule::kNonZero, 255},
        {1000, Rule::kEvenOdd, 0},
        {1001, Rule::kEvenOdd, 255},
    };
    for (const auto& c : outside) {
        Rings rings;
        for (int i = 0; i < c.copies; ++i) {
            const double d = 0.001 * i;
            rings.push_back(Rect(-1000 + d, -1000 + d, 1020 + d, 1010 + d));
        }
        const std::vector<uint8_t> drawn = draw(20, 10, rings, c.rule);
        EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [&](uint8_t v) {
            return v == c.expected;
        })) << c.copies;
    }
    // Left sides outside, from 2.25 to 7.75 (rows 2 and 7 in part), the right sides inside: 3
    // copies, one of them reversed, under non-zero; then 2 copies under even-odd, which leave
    // nothing.
    const Ring part = Rect(-500, 2.25, 6.5, 7.75);
    const Rings three = {part, part, Ring(part.rbegin(), part.rend())};
    const std::vector<uint8_t> drawn = draw(10, 10, three, Rule::kNonZero);
    const std::vector<uint8_t> none = draw(10, 10, {part, part}, Rule::kEvenOdd);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_NEAR(drawn[y * 10 + x], RectByte(-500, 2.25, 6.5, 7.75, x, y), 1)
                << x << ", " << y;
            EXPECT_EQ(none[y * 10 + x], 0) << x << ", " << y;
        }
    }
}

// An edge not finite adds nothing; the square around it is drawn as without it.
TEST_F(CoverageRasterizerTest, EdgesNotFiniteAddNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<uint8_t> square = draw(8, 8, {Rect(1.5, 2.25, 6.5, 5.75)}, Rule::kNonZero);
    ASSERT_TRUE(mRaster.begin(8, 8));
    mRaster.addEdge(nan, 1, 4, 6);
    mRaster.addEdge(2, 1, 4, inf);
    mRaster.addEdge(-inf, 3, inf, 4);
    EXPECT_FALSE(mRaster.touched());
    AddRings(mRaster, {Rect(1.5, 2.25, 6.5, 5.75)});
    mRaster.addEdge(3, nan, 3, 7);
    std::vector<uint8_t> out(64);
    mRaster.resolve(Rule::kNonZero, true, out.data(), 8);
    EXPECT_EQ(out, square);
}

// A box of one pixel; the share of it covered, with and without anti-aliasing (half or more is
// whole); rows stride bytes apart.
TEST_F(CoverageRasterizerTest, OnePixelBox) {
    const struct {
        Ring ring;
        bool antiAlias;
        uint8_t expected;
    } cases[] = {
        {Rect(0.25, 0.25, 0.75, 0.75), true, 64},
        {Rect(0.25, 0.25, 0.75, 0.75), false, 0},
        {Rect(0, 0, 0.5, 1), true, 128},
        {Rect(0, 0, 0.5, 1), false, 255},
        {Rect(0.5, 0.1, 0.9, 0.2), false, 0},
        {Rect(-5, -5, 5, 5), true, 255},
        {{{0, 0}, {1, 0}, {0, 1}}, true, 128},
        // x + y <= 1.5, cut at the box's left side: 1 - 0.5^2 / 2 of the pixel.
        {{{-1, 0}, {1.5, 0}, {-1, 2.5}}, true, 223},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> drawn = draw(1, 1, {c.ring}, Rule::kNonZero, c.antiAlias);
        EXPECT_EQ(drawn[0], c.expected) << c.ring[0].x << " " << c.antiAlias;
    }
    // Rows written stride bytes apart; the bytes between them untouched.
    ASSERT_TRUE(mRaster.begin(2, 2));
    AddRings(mRaster, {Rect(0, 0, 1, 2)});
    uint8_t out[6] = {9, 9, 9, 9, 9, 9};
    mRaster.resolve(Rule::kNonZero, true, out, 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>({255, 0, 9, 255, 0, 9}));
}

// Without anti-aliasing a pixel is whole where at least half of it is covered: a circle's pixels
// against the exact fill's.
TEST_F(CoverageRasterizerTest, WithoutAntiAliasHalfIsWhole) {
    const Rings rings = {Circle(20.3, 15.6, 12.2, 64), Circle(24.1, 14.2, 8.7, 64)};
    const std::vector<uint8_t> drawn = draw(40, 30, rings, Rule::kEvenOdd, false);
    const std::vector<double> exact = SampledCoverage(40, 30, rings).evenOdd;
    for (size_t i = 0; i < drawn.size(); ++i) {
        // Pixels near one half may fall either way.
        if (std::fabs(exact[i] - 0.5) < 0.05) continue;
        EXPECT_EQ(drawn[i], exact[i] > 0.5 ? 255 : 0) << i;
    }
}

// Any box a picture holds is drawn as the same outlines in boxes within 8192 pixels a side give
// them: a box 16384 wide (and 8193, one past the old bound) against its halves side by side, a
// box 16384 tall against its halves one over the other (its rows walked in strips of 8192, each
// as a box of its own), each resolved whole and, through resolveRows, 5 rows at a time. The
// outlines: 256 identical rectangles across the box, a random path through it (both rules), and
// a square wider than the box reaching out of its left side. Coordinates are multiples of 1/64,
// so that the pieces' offsets are exact: the tall box matches byte for byte. So do the wide ones
// where no rows are sampled; the random path's rows where edges cross are sampled, and a row may
// be sampled in the whole box and cut into slabs in a half (whose edges are cut at its side), and
// its edges lie nearly level: it matches within one sample line's share (16 of 255, the
// rasterizer's own bound along a level side), and is as near the exact fill as the halves are
// (within 0.5 dB; about 36 dB non-zero and 30 dB even-odd, the rows' sampling of edges this
// near level).
TEST_F(CoverageRasterizerTest, BoxesPastTheOldBoundMatchTheirHalves) {
    const struct {
        int width, height;
        // Of the random path.
        int tolerance;
    } boxes[] = {{16384, 24, 16}, {8193, 24, 16}, {24, 16384, 0}};
    const auto snap = [](double v) { return std::round(v * 64.0) / 64.0; };
    for (const auto& box : boxes) {
        const double w = box.width, h = box.height;
        Rings rings(256,
                    Rect(snap(0.25), snap(h * 0.2 + 0.5), snap(w - 0.25), snap(h * 0.8 - 0.5)));
        Rings path = RandomPath(200, 17, w, h);
        for (Point& p : path[0]) p = {snap(p.x), snap(p.y)};
        const Rings left = {
            Rect(-3 * w, snap(h * 0.3 + 0.25), snap(w * 0.6 + 0.125), snap(h * 0.9))};
        const struct {
            const char* name;
            Rings rings;
            Rule rule;
            int tolerance;
        } shapes[] = {{"256 rectangles", rings, Rule::kNonZero, 0},
                      {"random path non-zero", path, Rule::kNonZero, box.tolerance},
                      {"random path even-odd", path, Rule::kEvenOdd, box.tolerance},
                      {"square out of the left side", left, Rule::kNonZero, 0}};
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(shape.name) + " in " + std::to_string(box.width) + " x " +
                         std::to_string(box.height));
            const std::vector<uint8_t> whole = draw(box.width, box.height, shape.rings, shape.rule);
            // Resolved 5 rows at a time into a strip of its own.
            ASSERT_TRUE(mRaster.begin(box.width, box.height));
            AddRings(mRaster, shape.rings);
            std::vector<uint8_t> strips(whole.size(), 77), strip(size_t{5} * box.width);
            for (int row = 0; row < box.height;) {
                const int count = mRaster.resolveRows(shape.rule, true, 5, strip.data(), box.width);
                ASSERT_GT(count, 0);
                ASSERT_LE(count, 5);
                std::copy(strip.begin(), strip.begin() + count * box.width,
                          strips.begin() + static_cast<size_t>(row) * box.width);
                row += count;
            }
            EXPECT_EQ(mRaster.resolveRows(shape.rule, true, 5, strip.data(), box.width), 0);
            EXPECT_TRUE(strips == whole);
            // The halves, each within the old bound, the outlines moved by the half's corner.
            const bool wide = box.width > box.height;
            const int split = 8192;
            std::vector<uint8_t> halves(whole.size(), 77);
            for (int half = 0; half < 2; ++half) {
                const int x0 = wide ? half * split : 0, y0 = wide ? 0 : half * split;
                const int hw = wide ? (half ? box.width - split : split) : box.width;
                const int hh = wide ? box.height : (half ? box.height - split : split);
                Rings moved = shape.rings;
                for (Ring& ring : moved) {
                    for (Point& p : ring) p = {p.x - x0, p.y - y0};
                }
                const std::vector<uint8_t> part = draw(hw, hh, moved, shape.rule);
                for (int y = 0; y < hh; ++y) {
                    std::copy(part.begin() + static_cast<size_t>(y) * hw,
                              part.begin() + static_cast<size_t>(y + 1) * hw,
                              halves.begin() + static_cast<size_t>(y0 + y) * box.width + x0);
                }
            }
            int worst = 0;
            size_t at = 0;
            for (size_t i = 0; i < whole.size(); ++i) {
                const int d = std::abs(whole[i] - halves[i]);
                if (d > worst) {
                    worst = d;
                    at = i;
                }
            }
            EXPECT_LE(worst, shape.tolerance) << "at " << at % box.width << ", " << at / box.width;
            if (shape.tolerance > 0) {
                const Exact exact = SampledCoverage(box.width, box.height, shape.rings);
                const double wholeDb = Psnr(whole, exact[shape.rule]);
                const double halvesDb = Psnr(halves, exact[shape.rule]);
                EXPECT_GT(wholeDb, halvesDb - 0.5);
            }
        }
    }
    // The rectangles by hand in the widest box: 0.75 of the first and last columns, half of the
    // first and last rows (5.5 to 18.5 of 24), the corners 0.375.
    const std::vector<uint8_t> drawn =
        draw(16384, 24, Rings(256, Rect(0.25, 5.5, 16383.75, 18.5)), Rule::kNonZero);
    const auto at = [&](int x, int y) { return drawn[static_cast<size_t>(y) * 16384 + x]; };
    for (const int x : {1, 8191, 8192, 8193, 16382}) {
        EXPECT_EQ(at(x, 4), 0) << x;
        EXPECT_EQ(at(x, 5), 128) << x;
        EXPECT_EQ(at(x, 6), 255) << x;
        EXPECT_EQ(at(x, 17), 255) << x;
        EXPECT_EQ(at(x, 18), 128) << x;
        EXPECT_EQ(at(x, 19), 0) << x;
    }
    for (const int x : {0, 16383}) {
        EXPECT_EQ(at(x, 5), 96) << x;
        EXPECT_EQ(at(x, 10), 191) << x;
    }
}

// begin refuses boxes with no pixels or a side past the bound, and edges then add nothing;
// touched says whether an edge reached the box: one left of it does (it covers the pixels to
// its right), one above, below or right of it, or level, does not. A box begun again without a
// resolve drops what was added.
TEST_F(CoverageRasterizerTest, BeginRefusesEmptyOrLargeBoxesAndTouchedSeesEdges) {
    // The bound is the picture's: every box a picture holds is taken.
    EXPECT_EQ(CoverageRasterizer::kMaxSide, 16384);
    EXPECT_TRUE(mRaster.begin(16384, 1));
    EXPECT_TRUE(mRaster.begin(1, 16384));
    mRaster.releaseScratch();
    const int big = CoverageRasterizer::kMaxSide + 1;
    const std::pair<int, int> refused[] = {{0, 5}, {5, 0}, {-1, 5}, {1, big}, {big, 1}};
    for (const auto& [w, h] : refused) {
        EXPECT_FALSE(mRaster.begin(w, h)) << w << " x " << h;
        EXPECT_EQ(mRaster.width(), 0);
        mRaster.addEdge(0, 0, 1, 1);
        EXPECT_FALSE(mRaster.touched());
    }
    EXPECT_EQ(mRaster.scratchBytes(), 0u);

    ASSERT_TRUE(mRaster.begin(6, 4));
    EXPECT_EQ(mRaster.width(), 6);
    EXPECT_EQ(mRaster.height(), 4);
    mRaster.addEdge(1, -3, 2, -0.5);
    mRaster.addEdge(1, 4, 2, 9);
    mRaster.addEdge(6, 0, 8, 4);
    mRaster.addEdge(0, 2, 5, 2);
    EXPECT_FALSE(mRaster.touched());
    mRaster.addEdge(-3, 1, -2, 3);
    EXPECT_TRUE(mRaster.touched());
    ASSERT_TRUE(mRaster.begin(6, 4));
    EXPECT_FALSE(mRaster.touched());
    std::vector<uint8_t> out(24, 7);
    mRaster.resolve(Rule::kNonZero, true, out.data(), 6);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0; }));
}

// Scratch is kept between boxes while small, let go after a resolve that grew it past the
// bound, and freed whole by releaseScratch; a box drawn after either is drawn as before.
TEST_F(CoverageRasterizerTest, LetsLargeScratchGo) {
    const Ring square = Rect(1.5, 2.25, 6.5, 5.75);
    const std::vector<uint8_t> first = draw(8, 8, {square}, Rule::kNonZero);
    EXPECT_GT(mRaster.scratchBytes(), 0u);
    EXPECT_LE(mRaster.scratchBytes(), CoverageRasterizer::kKeptScratchBytes);

    // 600,000 edges along one line through the box, back and forth: they cancel.
    ASSERT_TRUE(mRaster.begin(8, 8));
    for (int i = 0; i < 300000; ++i) {
        mRaster.addEdge(-100, -100, 108, 108);
        mRaster.addEdge(108, 108, -100, -100);
    }
    EXPECT_GT(mRaster.scratchBytes(), CoverageRasterizer::kKeptScratchBytes);
    std::vector<uint8_t> out(64, 7);
    mRaster.resolve(Rule::kNonZero, true, out.data(), 8);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(mRaster.scratchBytes(), 0u);
    EXPECT_EQ(draw(8, 8, {square}, Rule::kNonZero), first);

    mRaster.releaseScratch();
    EXPECT_EQ(mRaster.scratchBytes(), 0u);
    EXPECT_EQ(draw(8, 8, {square}, Rule::kNonZero), first);
}
