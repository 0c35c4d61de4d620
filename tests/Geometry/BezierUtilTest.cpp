#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "Render/Geometry/Bezier.h"
#include "Render/Geometry/BezierUtil.h"
#include "Render/Geometry/Line.h"

using namespace Tolvane::Core;

TEST(BezierUtil, QuadratureTables) {
    const float weights = std::accumulate(BezierUtil::kLegendreWeights.begin(),
                                          BezierUtil::kLegendreWeights.end(), 0.0f);
    EXPECT_NEAR(weights, 2.0f, 1e-6);
    EXPECT_NEAR(BezierUtil::kLegendreNodes[0], -0.06406f, 1e-5);
    EXPECT_NEAR(BezierUtil::kLegendreNodes[23], 0.99519f, 1e-5);
    // The rule integrates polynomials up to degree 47 exactly: x^10 over [-1, 1] is 2/11.
    float integral = 0.0f;
    for (size_t i = 0; i < 24; ++i)
        integral +=
            BezierUtil::kLegendreWeights[i] * std::pow(BezierUtil::kLegendreNodes[i], 10.0f);
    EXPECT_NEAR(integral, 2.0f / 11.0f, 1e-6);

    auto line = BezierUtil::makeline(Vec2T<float>(0, 0), Vec2T<float>(30, 40));
    EXPECT_NEAR(line->length(), 50.0f, 1e-4);
    EXPECT_EQ(line->point(1), Vec2T<float>(10, 40.0f / 3.0f));
}

TEST(BezierUtil, RootsOfDerivativesAndAgainstLines) {
    std::vector<float> out{9.0f};
    BezierUtil::droots({1.0f, -1.0f}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 0.5f);
    BezierUtil::droots({2.0f, 2.0f}, out);
    EXPECT_TRUE(out.empty());
    BezierUtil::droots({1.0f, 2.0f, 3.0f, 4.0f}, out);
    EXPECT_TRUE(out.empty());
    BezierUtil::droots({1.0f, -1.0f, 1.0f}, out);  // 4 (t - 0.5)^2: a double root
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 0.5f);

    const Vec2T<float> x0(0, 0);
    const Vec2T<float> x1(1, 0);
    // Aligned y values all equal: no crossing.
    BezierUtil::roots({{0, 2}, {1, 2}, {2, 2}}, x0, x1, out);
    EXPECT_TRUE(out.empty());
    // Aligned y values 1, 0, -1 (d = 0, b != c): the single root 0.5.
    BezierUtil::roots({{0, 1}, {1, 0}, {2, -1}}, x0, x1, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 0.5f);
    // A cubic crossing the axis three times.
    std::vector<Vec2T<float>> wave{{0, -1}, {1, 3}, {2, -3}, {3, 1}};
    BezierUtil::roots(wave, x0, x1, out);
    ASSERT_EQ(out.size(), 3u);
    Bezier curve(wave);
    for (float t : out) EXPECT_NEAR(curve.compute(t).y, 0.0f, 1e-4) << t;
    // One crossing (positive discriminant).
    BezierUtil::roots({{0, -1}, {1, -1}, {2, 1}, {3, 1}}, x0, x1, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0], 0.5f, 1e-5);
}

TEST(BezierUtil, SmallHelpers) {
    EXPECT_TRUE(BezierUtil::between(1.0000005f, 0.0f, 1.0f));
    EXPECT_FALSE(BezierUtil::between(1.00001f, 0.0f, 1.0f));
    EXPECT_TRUE(BezierUtil::approximately(1.0f, 1.5f, 0.5f));

    float distance = 0.0f;
    int index = -1;
    BezierUtil::closest({{0, 1}, {2, 1}, {1, 5}}, Vec2T<float>(1, 1), distance, index);
    EXPECT_EQ(index, 0);  // two equally near: the first
    EXPECT_EQ(distance, 1.0f);
    BezierUtil::closest({}, Vec2T<float>(), distance, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(distance, 9.223372e18f);

    EXPECT_GT(BezierUtil::angle({0, 0}, {1, 0}, {0, 1}), 0.0f);
    EXPECT_LT(BezierUtil::angle({0, 0}, {1, 0}, {0, -1}), 0.0f);
    EXPECT_EQ(BezierUtil::projection_ratio(3), 0.5f);
    EXPECT_EQ(BezierUtil::projection_ratio(0.0f, 3), 0.0f);
    EXPECT_FLOAT_EQ(BezierUtil::abcratio(3), 3.0f);  // |(0.25 - 1) / 0.25|
    EXPECT_EQ(BezierUtil::abcratio(1.0f, 3), 1.0f);

    Vec2T<float> hit(7, 7);
    EXPECT_FALSE(BezierUtil::lli8(0, 0, 1, 1, 0, 1, 1, 2, hit));
    EXPECT_EQ(hit, Vec2T<float>(7, 7));
    EXPECT_TRUE(BezierUtil::lli8(0, 0, 1, 1, 0, 2, 1, 1, hit));
    EXPECT_EQ(hit, Vec2T<float>(1, 1));
    EXPECT_TRUE(BezierUtil::lli4({0, 0}, {2, 2}, {0, 2}, {2, 0}, hit));
    EXPECT_EQ(hit, Vec2T<float>(1, 1));
    EXPECT_FALSE(BezierUtil::lli4({0, 0}, {0.5f, 0.5f}, {0, 2}, {2, 0}, hit));

    std::vector<Vec2T<float>> aligned;
    BezierUtil::align({{1, 1}, {2, 2}, {1, 3}}, {1, 1}, {2, 2}, aligned);
    EXPECT_NEAR(aligned[1].x, std::sqrt(2.0f), 1e-6);
    EXPECT_NEAR(aligned[1].y, 0.0f, 1e-6);
    EXPECT_GT(aligned[2].y, 0.0f);

    // At an inflection the first and second derivatives are parallel.
    std::vector<float> inflections;
    const std::vector<Vec2T<float>> s{{0, 0}, {100, 0}, {0, 100}, {160, 100}};
    BezierUtil::inflection(s, inflections);
    ASSERT_EQ(inflections.size(), 1u);
    const float t = inflections[0];
    const Vec2T<float> d1 = (s[1] - s[0]) * (3 * (1 - t) * (1 - t)) +
                            (s[2] - s[1]) * (6 * (1 - t) * t) + (s[3] - s[2]) * (3 * t * t);
    const Vec2T<float> d2 =
        (s[2] - s[1] * 2.0f + s[0]) * (6 * (1 - t)) + (s[3] - s[2] * 2.0f + s[1]) * (6 * t);
    EXPECT_NEAR(d1.cross(d2) / (d1.length() * d2.length()), 0.0f, 1e-4);
    // A perfectly symmetric S has no quadratic term (k1 = 0): no inflection is reported.
    BezierUtil::inflection({{0, 0}, {100, 0}, {0, 100}, {100, 100}}, inflections);
    EXPECT_TRUE(inflections.empty());
    BezierUtil::inflection({{0, 0}, {30, 10}, {70, 10}, {100, 0}}, inflections);
    EXPECT_TRUE(inflections.empty());

    Line a(0, 0, 5, 2);
    Line b(-1, 3, 2, 9);
    EXPECT_EQ(BezierUtil::find_bbox({&a, &b}), (std::array<float, 4>{-1, 0, 5, 6}));
    EXPECT_EQ(BezierUtil::find_bbox({}), (std::array<float, 4>{1e8f, 1e8f, -1e8f, -1e8f}));
}

TEST(BezierUtil, PairIterationKeepsSearchingTouchingBoxes) {
    // Two short segments meeting only at a corner of their boxes still converge on the corner.
    Line a(0, 0, 0.2f, 0.2f);
    Line b(0.2f, 0.2f, 0.4f, 0.0f);
    std::vector<Vec2T<float>> out;
    BezierUtil::pair_iteration(a, b, out);
    ASSERT_EQ(out.size(), 1u);
    // Pieces have converged at once: each parameter is the middle of its range, (0 + 1) / 2.
    EXPECT_EQ(out[0], Vec2T<float>(0.5f, 0.5f));
    // A pair already recorded is not added again.
    BezierUtil::pair_iteration(a, b, out);
    EXPECT_EQ(out.size(), 1u);
}
