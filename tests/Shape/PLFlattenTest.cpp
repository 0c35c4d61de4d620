// The adaptive subdivision of the flattener: which points a flat, a collinear, a smooth and a
// sharp piece add, worked out by hand at scale 1 (tolerance 0.5, squared 0.25; turns under 10
// degrees count as smooth, over 12 as a cusp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Render/Shape/PLFlatten.h"
#include "Render/Shape/PLPath.h"

using namespace Tolvane::Core;

namespace {

using Points = std::vector<Vec2T<double>>;

// A flattener at scale 1 with an empty polyline.
struct Flattener {
    Flattener() : flatten(&path) { flatten.flattenPath(&path, 1.0f); }
    const Points& points() const { return flatten.pathCache()->points; }
    PLPath path;
    PLFlatten flatten;
};

void expectPoints(const Points& got, const Points& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << "point " << i;
    }
}

// The cubic's point at t.
Vec2T<double> cubicAt(const Points& c, double t) {
    const double u = 1 - t;
    return c[0] * (u * u * u) + c[1] * (3 * u * u * t) + c[2] * (3 * u * t * t) +
           c[3] * (t * t * t);
}

}  // namespace

TEST(PLFlatten, AdaptiveCubicEndsWhereThePieceIsFlatAndSmoothOrAtItsCusp) {
    struct Case {
        const char* name;
        Points curve;
        int level;
        Points expected;
    };
    const Case cases[] = {
        // Control points on the chord between the ends: the ends alone draw it.
        {"collinear inside", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0, {}},
        // Start and end coincide: the control point farther from its end (0.04 < 0.25).
        {"closed loop", {{0, 0}, {0.1, 0}, {0.2, 0}, {0, 0}}, 0, {{0.2, 0}}},
        // First control point on the chord; the second is 0.05 off it and turns 5.7 degrees.
        {"one control off, smooth", {{0, 0}, {1, 0}, {2, 0.05}, {3, 0}}, 0, {{1, 0}, {2, 0.05}}},
        // The same with a turn of 22.6 degrees at the second control point: a cusp.
        {"one control off, cusp", {{0, 0}, {1, 0}, {2, 0.2}, {3, 0}}, 0, {{2, 0.2}}},
        // Both off (0.15 each, flat), turns 2.9 + 2.9 degrees: the middle of the controls.
        {"both off, smooth", {{0, 0}, {1, 0.05}, {2, 0.05}, {3, 0}}, 0, {{1.5, 0.05}}},
        // Flat enough (0.9 + 0.15), but turning 30.7 degrees at the first control: a cusp.
        {"both off, cusp", {{0, 0}, {1, 0.3}, {2, 0.05}, {3, 0}}, 0, {{1, 0.3}}},
        {"past the deepest level", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 11, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flattener f;
        f.flatten.tesselateBezier2(c.curve[0], c.curve[1], c.curve[2], c.curve[3], c.level);
        expectPoints(f.points(), c.expected);
    }
}

TEST(PLFlatten, AdaptiveCubicOfARoundArchStaysOnTheCurve) {
    const Points arch{{0, 0}, {0, 40}, {40, 40}, {40, 0}};
    Flattener f;
    f.flatten.tesselateBezier2(arch[0], arch[1], arch[2], arch[3], 0);
    const Points& points = f.points();
    ASSERT_GT(points.size(), 8u);
    // Every point lies within the tolerance of the curve, in order along it (x grows on this
    // arch). The end point itself is left to the caller, as the start point is.
    for (size_t i = 1; i < points.size(); ++i) EXPECT_GT(points[i].x, points[i - 1].x) << i;
    for (const Vec2T<double>& p : points) {
        double nearest = INFINITY;
        for (int i = 0; i <= 4000; ++i) {
            const Vec2T<double> q = cubicAt(arch, i / 4000.0);
            nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
        }
        EXPECT_LT(nearest, 0.5) << p.x << ", " << p.y;
    }
}

TEST(PLFlatten, AdaptiveQuadratic) {
    struct Case {
        const char* name;
        Points curve;
        int level;
        Points expected;
    };
    const Case cases[] = {
        // 0.05 off the chord, turning 5.7 degrees: the point at t = 0.5.
        {"flat and smooth", {{0, 0}, {1, 0.05}, {2, 0}}, 0, {{1, 0.025}}},
        {"collinear inside", {{0, 0}, {1, 0}, {2, 0}}, 0, {}},
        // The control point 0.3 beyond the end (0.09 < 0.25): the control point itself.
        {"collinear beyond the end", {{0, 0}, {2.3, 0}, {2, 0}}, 0, {{2.3, 0}}},
        {"past the deepest level", {{0, 0}, {5, 10}, {10, 0}}, 11, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flattener f;
        f.flatten.tesselateBezier2(c.curve[0], c.curve[1], c.curve[2], c.level);
        expectPoints(f.points(), c.expected);
    }
}
