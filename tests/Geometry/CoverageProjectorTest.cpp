// Outlines taken through a matrix and a viewport to a coverage box: the pixels a known square or
// the visible part of a quad in perspective covers, worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Render/Geometry/CoverageProjector.h"

using namespace Tolvane::Core;

namespace {

struct Point {
    double x, y;
};

// The area of the convex polygon inside the pixel [px, px + 1] x [py, py + 1]: the polygon cut
// by the pixel's four sides, then its shoelace area.
double PixelArea(std::vector<Point> poly, int px, int py) {
    const auto cut = [&poly](auto inside, auto cross) {
        std::vector<Point> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const Point& a = poly[i];
            const Point& b = poly[(i + 1) % poly.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(cross(a, b));
        }
        poly = out;
    };
    const auto atX = [](double x) {
        return [x](const Point& a, const Point& b) {
            return Point{x, a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x)};
        };
    };
    const auto atY = [](double y) {
        return [y](const Point& a, const Point& b) {
            return Point{a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), y};
        };
    };
    cut([&](const Point& p) { return p.x >= px; }, atX(px));
    cut([&](const Point& p) { return p.x <= px + 1; }, atX(px + 1));
    cut([&](const Point& p) { return p.y >= py; }, atY(py));
    cut([&](const Point& p) { return p.y <= py + 1; }, atY(py + 1));
    double twice = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point& a = poly[i];
        const Point& b = poly[(i + 1) % poly.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2.0;
}

Mat4T<float> FromRows(const double rows[4][4]) {
    Mat4T<float> m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m.at(r, c) = static_cast<float>(rows[r][c]);
    }
    return m;
}

// Takes shape coordinates x, y down (0..100, 0..50) to clip space: X = x / 50 - 1,
// Y = y / 25 - 1, times w (the homogeneous scale: the same points), with a depth z = zw w.
Mat4T<float> Ortho(double w, double zw) {
    const double rows[4][4] = {
        {w / 50, 0, 0, -w}, {0, w / 25, 0, -w}, {0, 0, 1, zw * w}, {0, 0, 0, w}};
    return FromRows(rows);
}

// A perspective of 90 degrees each way, near plane 1, far plane 100, looking down -z from the
// origin, times a model matrix laying the shape's plane on the floor one unit below the eye:
// (x, y, 0) -> (x, -1, -y). So clip = (x, -1, (101 y - 200) / 99, y): the near plane cuts at
// y = 1, the far at y = 100, and the point lands at (x / y, -1 / y) in device coordinates.
Mat4T<float> Floor() {
    const double n = 1, f = 100;
    const double p[4][4] = {
        {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, (f + n) / (n - f), 2 * f * n / (n - f)}, {0, 0, -1, 0}};
    const double model[4][4] = {{1, 0, 0, 0}, {0, 0, 1, -1}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    return FromRows(p) * FromRows(model);
}

}  // namespace

// Each case: a matrix, a flip, viewport and box, one quad in shape coordinates, and the convex
// polygon it must cover in the box's pixels (rows counted up from the box's bottom row).
TEST(CoverageProjector, CoversWhatTheMatrixShows) {
    const PixelBox wide{10, 20, 100, 50}, sub{30, 25, 20, 10}, square{0, 0, 100, 100};
    // Through Ortho with flipY, viewport wide and box sub: window x = 10 + x, window y = 70 - y,
    // so the box's pixel is (x - 20, 45 - y): the square 22.5..26 x 36.25..40 covers
    // 2.5..6 x 5..8.75.
    const std::vector<Point> shifted = {{2.5, 5}, {6, 5}, {6, 8.75}, {2.5, 8.75}};
    // Through Floor into a 100 x 100 viewport: window (50 (x / y + 1), 50 (1 - 1 / y)). The
    // quad -1..1 x -5..5 shows its part 1 <= y <= 5 (behind the near plane and behind the eye
    // cut away): from (0, 0)-(100, 0) at y = 1 to (40, 40)-(60, 40) at y = 5.
    const std::vector<Point> nearCut = {{0, 0}, {100, 0}, {60, 40}, {40, 40}};
    // The quad -1..1 x 2..400 shows 2 <= y <= 100: from (25, 25)-(75, 25) to (49.5, 49.5)-
    // (50.5, 49.5) at the far plane.
    const std::vector<Point> farCut = {{25, 25}, {75, 25}, {50.5, 49.5}, {49.5, 49.5}};
    const struct {
        const char* name;
        Mat4T<float> matrix;
        bool flipY;
        PixelBox viewport, box;
        double x0, y0, x1, y1;
        bool clipsDepth;
        std::vector<Point> covered;
    } cases[] = {
        {"affine, flipped, offset viewport", Ortho(1, 0), true, wide, sub, 22.5, 36.25, 26, 40,
         false, shifted},
        {"the same with w = 2 and a depth", Ortho(2, 0.5), true, wide, sub, 22.5, 36.25, 26, 40,
         false, shifted},
        {"perspective through the near plane", Floor(), false, square, square, -1, -5, 1, 5, true,
         nearCut},
        {"perspective through the far plane", Floor(), false, square, square, -1, 2, 1, 400, true,
         farCut},
        {"wholly behind the eye", Floor(), false, square, square, -1, -5, 1, -1, true, {}},
        {"wholly beyond the far plane", Floor(), false, square, square, -1, 200, 1, 300, true, {}},
    };
    CoverageRasterizer raster;
    for (const auto& c : cases) {
        ASSERT_TRUE(raster.begin(c.box.width, c.box.height));
        CoverageProjector projector(raster, c.matrix, c.flipY, c.viewport, c.box);
        EXPECT_EQ(projector.clipsDepth(), c.clipsDepth) << c.name;
        projector.beginRing();
        projector.point(c.x0, c.y0);
        projector.point(c.x1, c.y0);
        projector.point(c.x1, c.y1);
        projector.point(c.x0, c.y1);
        projector.closeRing();
        EXPECT_EQ(raster.touched(), !c.covered.empty()) << c.name;
        std::vector<uint8_t> out(static_cast<size_t>(c.box.area()));
        raster.resolve(CoverageRasterizer::Rule::kNonZero, true, out.data(), c.box.width);
        int wrong = 0;
        for (int y = 0; y < c.box.height; ++y) {
            for (int x = 0; x < c.box.width; ++x) {
                const double area = c.covered.empty() ? 0.0 : PixelArea(c.covered, x, y);
                const int drawn = out[static_cast<size_t>(y) * c.box.width + x];
                if (std::abs(drawn - area * 255) > 1.5 && ++wrong <= 5) {
                    ADD_FAILURE() << c.name << " at " << x << ", " << y << ": " << drawn << " for "
                                  << area * 255;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// Whether rings are cut at the near and far planes: only when w or z of (x, y, 0, 1) depends on
// x or y, or every point lies beyond a plane.
TEST(CoverageProjector, ClipsDepthOnlyWhereAPlaneCanCut) {
    CoverageRasterizer raster;
    const PixelBox box{0, 0, 4, 4};
    Mat4T<float> turned;  // turned about y: z depends on x
    turned.at(0, 0) = 0.6f;
    turned.at(0, 2) = 0.8f;
    turned.at(2, 0) = -0.8f;
    turned.at(2, 2) = 0.6f;
    Mat4T<float> beyond;  // every point at z = 2 w
    beyond.at(2, 3) = 2;
    const struct {
        const char* name;
        Mat4T<float> matrix;
        bool clips;
    } cases[] = {
        {"identity", Mat4T<float>(), false},    {"w = 2, z = 0.5 w", Ortho(2, 0.5), false},
        {"turned about y", turned, true},       {"perspective", Floor(), true},
        {"beyond the far plane", beyond, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CoverageProjector(raster, c.matrix, false, box, box).clipsDepth(), c.clips)
            << c.name;
    }
}

// Rings: fewer than two points add nothing, a point off any finite position is skipped (the
// ring stays closed), and a ring left open is closed when the next begins.
TEST(CoverageProjector, RingsStayClosed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CoverageRasterizer raster;
    const PixelBox box{0, 0, 8, 8};
    const auto draw = [&](const auto& feed) {
        EXPECT_TRUE(raster.begin(8, 8));
        // Identity: device -1..1 onto the 8 x 8 viewport, a unit of x is 4 pixels.
        CoverageProjector projector(raster, Mat4T<float>(), false, box, box);
        feed(projector);
        std::vector<uint8_t> out(64);
        raster.resolve(CoverageRasterizer::Rule::kNonZero, true, out.data(), 8);
        return std::make_pair(raster.touched(), out);
    };
    const auto square = [](CoverageProjector& p, double extra) {
        p.beginRing();
        p.point(-0.5, -0.5);
        p.point(0.5, -0.5);
        if (extra != 0) p.point(extra, extra);
        p.point(0.5, 0.5);
        p.point(-0.5, 0.5);
    };
    const auto [squareTouched, expected] = draw([&](CoverageProjector& p) {
        square(p, 0);
        p.closeRing();
    });
    ASSERT_TRUE(squareTouched);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(expected[y * 8 + x], x >= 2 && x < 6 && y >= 2 && y < 6 ? 255 : 0);
        }
    }
    EXPECT_EQ(draw([&](CoverageProjector& p) {
                  square(p, nan);
                  p.closeRing();
              }).second,
              expected);
    // Left open, then a ring of one point: the square is closed when that ring begins.
    EXPECT_EQ(draw([&](CoverageProjector& p) {
                  square(p, 0);
                  p.beginRing();
                  p.point(0.25, 0.25);
                  p.closeRing();
              }).second,
              expected);
    EXPECT_FALSE(draw([](CoverageProjector& p) {
                     p.beginRing();
                     p.point(0.1, 0.2);
                     p.closeRing();
                     p.beginRing();
                     p.closeRing();
                 }).first);
}
