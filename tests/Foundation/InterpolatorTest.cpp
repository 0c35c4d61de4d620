/*
 * Checks the easing curves that map progress in 0..1 to an eased value, together with the cubic
 * timing-curve solvers. The fixed curves are compared with hand-worked numbers, at their ends and
 * through both the creating and the shared factory. The solvers KeySpline, BezierEasing and
 * BezierInterpolator are compared with a slow bisection written here, so an error in their lookup
 * tables cannot also hide in the expected values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Render/Foundation/Interpolators/BezierEasing.h"
#include "Render/Foundation/Interpolators/KeySpline.h"
#include "Render/Foundation/Interpolators/ProgressInterpolator.h"
#include "Render/Geometry/BezierInterpolator.h"

using namespace Tolvane::Core;

namespace {

// y of the cubic-bezier timing curve (0,0), (x1,y1), (x2,y2), (1,1) at x, by bisection on t in
// double: an independent reference for the table-driven solvers.
double referenceBezier(double x1, double y1, double x2, double y2, double x) {
    // One coordinate of the curve at t. The first point is 0, so its term vanishes, and the last
    // is 1, which leaves t^3 without a factor.
    auto coord = [](double t, double a1, double a2) {
        const double mt = 1.0 - t;
        return 3.0 * mt * mt * t * a1 + 3.0 * mt * t * t * a2 + t * t * t;
    };
    double lo = 0.0;
    double hi = 1.0;
    // Bisection needs x to rise with t, which holds while x1 and x2 lie in 0..1. 200 halvings are
    // far more than a double can resolve, so the interval shrinks to rounding level.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (coord(mid, x1, x2) < x ? lo : hi) = mid;
    }
    return coord(0.5 * (lo + hi), y1, y2);
}

float below(float v) { return std::nextafter(v, -std::numeric_limits<float>::infinity()); }

// One check: the curve's kind, the float progress passed in, and the expected value in double so
// that the expectation adds no float rounding.
struct EasingCase {
    int kind;
    float p;
    double expected;
};

}  // namespace

// Values worked out by hand from each curve's formula (bounce amplitude 1.70158, elastic
// frequency 13 pi / 2).
TEST(Interpolator, EveryFixedCurveAtHandWorkedPoints) {
    // In-out curves are mostly sampled once in each half, since each half has its own formula:
    // quadratic gives 2 * 0.25^2 = 0.125 and 1 - 2 * 0.25^2 = 0.875. Elastic in at 0.5 is sin(13
    // pi / 4) * 2^-5 = -sqrt(0.5) / 32. Bounce in mirrors bounce out, so its value at 5/11 is 1
    // minus the out value at 6/11. The out curve is sampled in each of its pieces.
    const EasingCase cases[] = {
        {kInterpolatorHold, 0.0f, 0.0},
        {kInterpolatorHold, 0.999f, 0.0},
        {kInterpolatorHold, below(1.0f), 0.0},
        {kInterpolatorHold, 1.0f, 1.0},
        {kInterpolatorLinear, 0.3f, 0.3},
        {kInterpolatorQuadraticEaseIn, 0.5f, 0.25},
        {kInterpolatorQuadraticEaseOut, 0.5f, 0.75},
        {kInterpolatorQuadraticEaseInOut, 0.25f, 0.125},
        {kInterpolatorQuadraticEaseInOut, 0.75f, 0.875},
        {kInterpolatorCubicIn, 0.5f, 0.125},
        {kInterpolatorCubicOut, 0.5f, 0.875},
        {kInterpolatorCubicInOut, 0.25f, 0.0625},
        {kInterpolatorCubicInOut, 0.75f, 0.9375},
        {kInterpolatorQuarticIn, 0.5f, 0.0625},
        {kInterpolatorQuarticOut, 0.5f, 0.9375},
        {kInterpolatorQuarticInOut, 0.25f, 0.03125},
        {kInterpolatorQuarticInOut, 0.75f, 0.96875},
        {kInterpolatorQuinticIn, 0.5f, 0.03125},
        {kInterpolatorQuinticOut, 0.5f, 0.96875},
        {kInterpolatorQuinticInOut, 0.25f, 0.015625},
        {kInterpolatorQuinticInOut, 0.75f, 0.984375},
        {kInterpolatorSineIn, 0.5f, 1.0 - std::sqrt(0.5)},
        {kInterpolatorSineOut, 0.5f, std::sqrt(0.5)},
        {kInterpolatorSineInOut, 0.25f, 0.5 * (1.0 - std::sqrt(0.5))},
        {kInterpolatorCircualIn, 0.5f, 1.0 - std::sqrt(0.75)},
        {kInterpolatorCircualOut, 0.5f, std::sqrt(0.75)},
        {kInterpolatorCircualInOut, 0.25f, 0.5 * (1.0 - std::sqrt(0.75))},
        {kInterpolatorCircualInOut, 0.75f, 0.5 * (std::sqrt(0.75) + 1.0)},
        {kInterpolatorExponentialIn, 0.0f, 0.0},
        {kInterpolatorExponentialIn, 0.5f, 0.03125},
        {kInterpolatorExponentialOut, 0.5f, 0.96875},
        {kInterpolatorExponentialOut, 1.0f, 1.0},
        {kInterpolatorExponentialInOut, 0.0f, 0.0},
        {kInterpolatorExponentialInOut, 0.25f, 0.015625},
        {kInterpolatorExponentialInOut, 0.75f, 0.984375},
        {kInterpolatorExponentialInOut, 1.0f, 1.0},
        {kInterpolatorElasticIn, 0.5f, -std::sqrt(0.5) / 32.0},
        {kInterpolatorElasticOut, 0.2f, 1.1469463130731186},
        {kInterpolatorElasticInOut, 0.25f, -std::sqrt(0.5) / 64.0},
        {kInterpolatorElasticInOut, 0.75f, 1.0 + std::sqrt(0.5) / 64.0},
        {kInterpolatorBackEaseIn, 0.25f, -0.16115169529663687},
        {kInterpolatorBackEaseOut, 0.75f, 1.161151695296637},
        {kInterpolatorBackEaseInOut, 0.25f, -0.1875},
        {kInterpolatorBackEaseInOut, 0.75f, 1.1875},
        {kInterpolatorBounceIn, 5.0f / 11.0f, 0.25 * 1.70158},
        {kInterpolatorBounceOut, 0.2f, 7.5625 * 0.04},
        {kInterpolatorBounceOut, 6.0f / 11.0f, 1.0 - 0.25 * 1.70158},
        {kInterpolatorBounceOut, 0.8f, 0.8979052},
        {kInterpolatorBounceOut, 0.95f, 0.97367868437},
        {kInterpolatorBounceOut, 1.0f, 1.0},
        {kInterpolatorBounceInOut, 0.25f, 0.19940390625},
        {kInterpolatorBounceInOut, 0.75f, 0.80059609375},
        {kInterpolatorBounceInOut, 1.0f, 1.0},
    };
    for (const EasingCase& c : cases) {
        auto easing = ProgressInterpolator::create(c.kind);
        ASSERT_NE(easing, nullptr) << c.kind;
        EXPECT_NEAR(easing->interpolate(c.p), c.expected, 2e-6)
            << ProgressInterpolator::typeName(c.kind) << " at " << c.p;
        // The shared, allocation-free instance answers the same.
        EXPECT_EQ(ProgressInterpolator::shared(c.kind)->interpolate(c.p), easing->interpolate(c.p));
    }
}

TEST(Interpolator, CurvesStartAtZeroAndEndAtOne) {
    // The range stops before kind 32, for which create returns null and the calls below would
    // dereference it.
    for (int kind = kInterpolatorLinear; kind <= kInterpolatorBounceInOut; ++kind) {
        auto easing = ProgressInterpolator::create(kind);
        EXPECT_NEAR(easing->interpolate(0.0f), 0.0, 1e-6) << kind;
        EXPECT_NEAR(easing->interpolate(1.0f), 1.0, 1e-6) << kind;
    }
    // The exponential ends are pinned exactly rather than approximately.
    EXPECT_EQ(ProgressInterpolator::create(kInterpolatorExponentialIn)->interpolate(0.0f), 0.0f);
    // The plain formula 1 - 2^(-10p) gives 1 - 1/1024, about 0.999, at p = 1, so the end needs a
    // case of its own. The start of the in curve has the same gap of 2^-10.
    EXPECT_EQ(ProgressInterpolator::create(kInterpolatorExponentialOut)->interpolate(1.0f), 1.0f);
}

TEST(Interpolator, NamesAndFactory) {
    EXPECT_EQ(ProgressInterpolator::typeName(0), "Hold");
    EXPECT_EQ(ProgressInterpolator::typeName(1), "Linear");
    EXPECT_EQ(ProgressInterpolator::typeName(17), "CircualIn");
    EXPECT_EQ(ProgressInterpolator::typeName(28), "BackEaseInOut");
    EXPECT_EQ(ProgressInterpolator::typeName(32), "Bezier");
    EXPECT_EQ(ProgressInterpolator::typeName(33), "");
    EXPECT_EQ(ProgressInterpolator::typeName(-1), "");
    // Kind 32 has a name but no instance from the factory, because a Bezier needs control points
    // and create takes only a kind. Callers must handle null for it as well as for unknown kinds.
    EXPECT_EQ(ProgressInterpolator::create(32), nullptr);
    EXPECT_EQ(ProgressInterpolator::create(-1), nullptr);
    EXPECT_EQ(ProgressInterpolator::shared(32), nullptr);
    // Kind 1 is the base class itself: the identity.
    EXPECT_EQ(ProgressInterpolator::create(1)->interpolate(0.37f), 0.37f);
}

TEST(Interpolator, KeySplineMatchesIndependentSolver) {
    struct Curve {
        double x1, y1, x2, y2;
    };
    // The fourth curve is nearly flat in x around t = 0.5, where y climbs fast and small errors in
    // t are magnified. The last has x(t) = t^3, whose slope is 0 at the start, so a Newton step
    // there would divide by zero.
    const Curve curves[] = {{0.42, 0.0, 0.58, 1.0}, {0.25, 0.1, 0.25, 1.0}, {0.0, 0.0, 0.667, 1.0},
                            {0.9, 0.0, 0.1, 1.0},   {0.33, 0.0, 0.0, 0.0},  {0.0, 0.9, 0.0, 1.0}};
    for (const Curve& c : curves) {
        KeySpline spline(c.x1, c.y1, c.x2, c.y2);
        for (double x = 0.0; x <= 1.0; x += 0.05) {
            EXPECT_NEAR(spline.GetSplineValue(x), referenceBezier(c.x1, c.y1, c.x2, c.y2, x), 1e-5)
                << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " at " << x;
        }
        // The loop adds 0.05 repeatedly and may miss 1.0 through rounding, so the end is checked
        // separately, and exactly.
        EXPECT_EQ(spline.GetSplineValue(1.0), 1.0);
    }
}

TEST(Interpolator, KeySplineEdgeCases) {
    KeySpline ease(0.42, 0.0, 0.58, 1.0);
    // The control points mirror each other (0.42 + 0.58 = 1 and 0 + 1 = 1), so the curve passes
    // through its centre.
    EXPECT_NEAR(ease.GetSplineValue(0.5), 0.5, 1e-7);
    EXPECT_NEAR(ease.GetSplineValue(0.2), 0.082, 0.001);

    // Both control points lie on the diagonal, so y equals x. The exact comparison requires the
    // input back unchanged, without solver error.
    KeySpline identity(0.25, 0.25, 0.75, 0.75);
    for (double x : {0.0, 0.1, 0.33, 0.999}) EXPECT_EQ(identity.GetSplineValue(x), x);

    // Derivatives at the t that gives x: for the identity, x(t) = t, so dx = dy.
    double dx = 0.0;
    double dy = 0.0;
    identity.GetSplineDerivativeValues(0.3, dx, dy);
    EXPECT_NEAR(dx, dy, 1e-12);
    ease.GetSplineDerivativeValues(0.5, dx, dy);
    // By symmetry x = 0.5 is reached at t = 0.5, so the slopes can be computed directly: 0.87 for
    // x and 1.5 for y.
    EXPECT_NEAR(dx, KeySpline::GetSlope(0.5, 0.42, 0.58), 1e-6);
    EXPECT_NEAR(dy, KeySpline::GetSlope(0.5, 0.0, 1.0), 1e-6);
}

TEST(Interpolator, BezierEasingAgreesWithReference) {
    BezierEasing easing;                // the text range selector's constants
    EXPECT_EQ(easing.get(0.3f), 0.3f);  // before setPoints: the identity
    easing.setPoints({0.42f, 0.0f, 0.58f, 1.0f});
    EXPECT_EQ(easing.get(0.0f), 0.0f);
    EXPECT_EQ(easing.get(1.0f), 1.0f);
    for (float x = 0.05f; x < 1.0f; x += 0.05f) {
        EXPECT_NEAR(easing.get(x), referenceBezier(0.42, 0.0, 0.58, 1.0, x), 1e-5) << x;
    }
    // One value cannot describe two control points. The previous curve stays active, and the next
    // line confirms it.
    easing.setPoints({0.2f});  // too short: ignored
    EXPECT_NEAR(easing.get(0.2f), referenceBezier(0.42, 0.0, 0.58, 1.0, 0.2), 1e-5);
    // A full set of four replaces the curve. These points lie on the diagonal, so the input must
    // come back exactly.
    easing.setPoints({0.3f, 0.3f, 0.6f, 0.6f});
    EXPECT_EQ(easing.get(0.77f), 0.77f);
}

TEST(Interpolator, BezierInterpolatorFollowsTheCurve) {
    BezierInterpolator interpolator(Vec2T<float>(0.42f, 0.0f), Vec2T<float>(0.58f, 1.0f));
    for (float p : {0.1f, 0.25f, 0.5f, 0.8f}) {
        // The tolerance is 0.01, against 1e-5 for the solvers above, so this class is held only to
        // a coarser approximation.
        EXPECT_NEAR(interpolator.interpolate(p), referenceBezier(0.42, 0.0, 0.58, 1.0, p), 0.01)
            << p;
    }
}
