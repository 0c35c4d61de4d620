/*
 * Exercises a cubic path whose points are looked up by fraction of its length. Each test builds a
 * path from two ends, two control offsets relative to those ends and a requested sample count,
 * then reads back its samples, length and points. The cases cover straight and curved paths,
 * out-of-range fractions, two and three dimensions, reuse checks against given points, very small
 * sample counts and the collinearity predicate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Render/Foundation/Interpolators/CurvePath.h"

using namespace Tolvane::Core;

namespace {
// Steps to the adjacent representable float, so a case sits as close to a boundary as the type
// allows.
float below(float v) { return std::nextafter(v, -std::numeric_limits<float>::infinity()); }
float above(float v) { return std::nextafter(v, std::numeric_limits<float>::infinity()); }
}  // namespace

TEST(CurvePath, StraightTwoDimensionalCurveUsesTwoSamples) {
    CurvePath path(Vec2T<float>(0, 0), Vec2T<float>(100, 0), Vec2T<float>(30, 0),
                   Vec2T<float>(-30, 0), 150);
    // 150 samples are requested, but a line needs only its two ends: interpolating between them
    // gives 0.25 * 100 = 25 exactly.
    EXPECT_EQ(path.samples().size(), 2u);
    EXPECT_EQ(path.length(), 100.0f);
    const Point3D quarter = path.getPointAt(0.25f);
    EXPECT_EQ(quarter.x, 25.0f);
    EXPECT_EQ(quarter.y, 0.0f);
    EXPECT_EQ(quarter.dimensions, 2);
}

TEST(CurvePath, ArcLengthSamplingAndEnds) {
    CurvePath path(Vec2T<float>(0, 0), Vec2T<float>(100, 0), Vec2T<float>(0, 50),
                   Vec2T<float>(0, 50), 150);
    ASSERT_EQ(path.samples().size(), 150u);
    EXPECT_EQ(path.samples().front().segmentLength, 0.0f);
    EXPECT_EQ(path.samples().back().accumulatedLength, path.length());

    struct Case {
        float f;
        float x;
        float y;
    } ends[] = {
        // Below 0 the curve answers its start; at 1 and above its end.
        {-0.1f, 0, 0},
        {below(0.0f), 0, 0},
        {0.0f, 0, 0},
        {1.0f, 100, 0},
        {above(1.0f), 100, 0},
        {1.5f, 100, 0},
        {std::numeric_limits<float>::quiet_NaN(), 100, 0},
    };
    // NaN fails every ordered comparison, so its answer depends on how the range checks are
    // phrased. The table fixes it to the end point.
    for (const Case& c : ends) {
        const Point3D p = path.getPointAt(c.f);
        EXPECT_NEAR(p.x, c.x, 1e-4) << c.f;
        EXPECT_NEAR(p.y, c.y, 1e-4) << c.f;
    }
    EXPECT_NEAR(path.getPointAt(0.5f).x, 50.0f, 1e-3);  // symmetric: half the length at x = 50
    EXPECT_NEAR(path.getPointAt(below(1.0f)).x, 100.0f, 1e-3);
    // Moving along the length is monotonic in x for this curve.
    float last = -1.0f;
    for (float f = 0.0f; f <= 1.0f; f += 0.01f) {
        const float x = path.getPointAt(f).x;
        EXPECT_GE(x, last) << f;
        last = x;
    }
}

TEST(CurvePath, DimensionsAndCacheChecks) {
    CurvePath path3(Vec3T<float>(0, 0, 0), Vec3T<float>(0, 0, 100), Vec3T<float>(10, 0, 0),
                    Vec3T<float>(10, 0, 0), 150);
    const Point3D p = path3.getPointAt(0.5f);
    EXPECT_EQ(p.dimensions, 3);
    EXPECT_NEAR(p.z, 50.0f, 1e-2);
    EXPECT_TRUE(path3.cacheValid(Vec3T<float>(0, 0, 0), Vec3T<float>(0, 0, 100),
                                 Vec3T<float>(10, 0, 0), Vec3T<float>(10, 0, 0)));
    // A z differing by 5e-7 still counts as the same point, while the 0.001 change in y below does
    // not, so the tolerance lies between them.
    EXPECT_TRUE(path3.cacheValid(Vec3T<float>(0, 0, 5e-7f), Vec3T<float>(0, 0, 100),
                                 Vec3T<float>(10, 0, 0), Vec3T<float>(10, 0, 0)));
    EXPECT_FALSE(path3.cacheValid(Vec3T<float>(0, 0, 0), Vec3T<float>(0, 0, 100),
                                  Vec3T<float>(10, 0, 0), Vec3T<float>(10, 0.001f, 0)));
    // The 2D check also wants z = 0 on every stored point.
    EXPECT_FALSE(path3.cacheValid(Vec2T<float>(0, 0), Vec2T<float>(0, 0), Vec2T<float>(10, 0),
                                  Vec2T<float>(10, 0)));

    CurvePath path2(Vec2T<float>(1, 2), Vec2T<float>(40, 9), Vec2T<float>(0, 9), Vec2T<float>(3, 0),
                    150);
    EXPECT_EQ(path2.getPointAt(0.3f).z, 0.0f);
    EXPECT_EQ(path2.getPointAt(0.3f).dimensions, 2);
    EXPECT_TRUE(path2.cacheValid(Vec2T<float>(1, 2), Vec2T<float>(40, 9), Vec2T<float>(0, 9),
                                 Vec2T<float>(3, 0)));
}

TEST(CurvePath, SampleCountsBelowTwoKeepBothEnds) {
    for (int count : {1, 0, -5}) {
        CurvePath path(Vec3T<float>(0, 0, 0), Vec3T<float>(10, 0, 0), Vec3T<float>(0, 5, 0),
                       Vec3T<float>(0, 5, 0), count);
        ASSERT_EQ(path.samples().size(), 2u) << count;
        // The requested count is reported unchanged, even though two samples are stored.
        EXPECT_EQ(path.sampleCount(), count);
        EXPECT_EQ(path.getPointAt(0.0f).x, 0.0f);
        EXPECT_EQ(path.getPointAt(1.0f).x, 10.0f);
        // A step of 1 / (count - 1) would divide by zero for a count of 1.
        EXPECT_TRUE(std::isfinite(path.getPointAt(0.5f).x));
    }
    // Start and end equal: length 0, and every fraction gives that point.
    CurvePath still(Vec2T<float>(3, 3), Vec2T<float>(3, 3), Vec2T<float>(), Vec2T<float>(), 150);
    EXPECT_EQ(still.length(), 0.0f);
    // Dividing by the total length here would be 0 / 0 and give NaN.
    EXPECT_EQ(still.getPointAt(0.5f).x, 3.0f);
}

TEST(CurvePath, CollinearityTest) {
    // Twice the triangle's area is 100 * 0.0000099 = 0.00099, which still passes.
    EXPECT_TRUE(CurvePath::pointOnLine2D(0, 0, 100, 0, 50, 0.0000099));
    EXPECT_FALSE(CurvePath::pointOnLine2D(0, 0, 100, 0, 50, 0.00002));  // twice the area 0.002
    // (5, 5) lies beyond both given points, so the test concerns the infinite line, not the
    // segment.
    EXPECT_TRUE(CurvePath::pointOnLine2D(0, 0, 1, 1, 5, 5));
}
