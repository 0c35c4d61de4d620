/*
 * Checks the small math value types against results worked out by hand. The tests share no state
 * and need no fixture, so they can run alone and in any order. Most of them pin down edge
 * behaviour that callers may lean on: zero divisors, zero-length vectors, comparison tolerances
 * and the places where double types still compute in single precision.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Render/Foundation/Math/Point3D.h"
#include "Render/Foundation/Math/Range.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Math/Vec4T.h"

using namespace Tolvane::Core;

TEST(Vec2i, IntegerArithmeticWithZeroDivisors) {
    const Vec2i v(7, -7);
    EXPECT_EQ(v / Vec2i(0, 2), Vec2i(0, -3));  // zero divisor gives 0, division truncates
    EXPECT_EQ(v % Vec2i(0, 2), Vec2i(7, -1));  // zero divisor keeps the dividend; sign of dividend
    EXPECT_EQ(v / 0, Vec2i(0, 0));
    // The product 1.5 is cut to 1, not rounded to 2. Float and double factors are checked
    // separately and must agree.
    EXPECT_EQ(Vec2i(3, 4) * 0.5f, Vec2i(1, 2));
    EXPECT_EQ(Vec2i(3, 4) * 0.5, Vec2i(1, 2));
    EXPECT_EQ(Vec2i(-3, 5) * 0.5f, Vec2i(-1, 2));  // truncated toward zero
    EXPECT_EQ(Vec2i(3, 4) * 2, Vec2i(6, 8));
    EXPECT_EQ(Vec2i(3, 4) * Vec2i(2, 3), Vec2i(6, 12));
    EXPECT_EQ(Vec2i(3, 4) + 1, Vec2i(4, 5));
    EXPECT_EQ(Vec2i(3, 4) - Vec2i(1, 1), Vec2i(2, 3));
    EXPECT_EQ(Vec2i(3, 4).lengthSquare(), 25);
    EXPECT_FLOAT_EQ(Vec2i(3, 4).length(), 5.0f);
    EXPECT_FLOAT_EQ(Vec2i(1, 1).distance(Vec2i(4, 5)), 5.0f);
    EXPECT_TRUE(Vec2i().isZero());
    EXPECT_NE(Vec2i(1, 0), Vec2i(1, 1));

    Vec2i w(8, 9);
    // The compound forms follow the same zero rules: 9 / 0 gives 0, then 4 % 3 gives 1 and 0 % 0
    // keeps the dividend 0.
    w /= Vec2i(2, 0);
    EXPECT_EQ(w, Vec2i(4, 0));
    w %= Vec2i(3, 0);
    EXPECT_EQ(w, Vec2i(1, 0));

    const int32_t values[] = {1, 2, 3};
    Vec2i f(5, 5);
    f.fromArray(nullptr, 0);
    EXPECT_EQ(f, Vec2i(5, 5));
    // The second argument is an offset into the array, so elements 1 and 2 are read.
    f.fromArray(values, 1);
    EXPECT_EQ(f, Vec2i(2, 3));
    EXPECT_EQ(f.toVec2(), Vec2T<float>(2.0f, 3.0f));
}

TEST(Vec2T, RotateAroundACentre) {
    Vec2T<double> p(2.0, 1.0);
    // The offset from the centre is (1, 0). A quarter turn makes it (0, 1), and adding the centre
    // back gives (1, 2).
    p.rotateAround(90.0, Vec2T<double>(1.0, 1.0));
    EXPECT_NEAR(p.x, 1.0, 1e-6);
    EXPECT_NEAR(p.y, 2.0, 1e-6);

    Vec2T<float> q(0.3f, 0.7f);
    q.rotateAround(0.0f, Vec2T<float>(5.0f, 5.0f));
    EXPECT_EQ(q, Vec2T<float>(0.3f, 0.7f));  // exactly untouched

    // The double form still takes sine and cosine in single precision: 180 degrees leaves the
    // float residue of sin(pi) rather than the double one.
    Vec2T<double> r(1.0, 0.0);
    r.rotateAround(180.0, Vec2T<double>());
    EXPECT_EQ(r.y, static_cast<double>(std::sin(180.0f * 0.017453292f)));

    EXPECT_TRUE(Vec2T<double>(1.0, 2.0).equal(Vec2T<double>(1.0 + 1e-7, 2.0 - 1e-7), 1e-6));
    EXPECT_FALSE(Vec2T<double>(1.0, 2.0).equal(Vec2T<double>(1.0, 2.1), 1e-6));
}

TEST(Vec3T, SetLengthAndQuaternionRotation) {
    Vec3T<float> v(3.0f, 0.0f, 4.0f);
    v.setLength(10.0f);
    EXPECT_FLOAT_EQ(v.x, 6.0f);
    EXPECT_FLOAT_EQ(v.z, 8.0f);

    Vec3T<float> zero;
    // A zero vector has no direction, so it becomes the x unit vector; setLength falls back the
    // same way and scales that to 2.5.
    zero.normalize();
    EXPECT_EQ(zero, Vec3T<float>(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vec3T<float>().setLength(2.5f), Vec3T<float>(2.5f, 0.0f, 0.0f));

    EXPECT_EQ(Vec3T<float>(1, 0, 0).cross(Vec3T<float>(0, 1, 0)), Vec3T<float>(0, 0, 1));

    // 90 degrees about z: x axis goes to y axis.
    const float h = std::sqrt(0.5f);
    Vec3T<float> x(1.0f, 0.0f, 0.0f);
    // The components are x, y, z, w and hold the half angle: sqrt(0.5) is both sine and cosine of
    // 45 degrees.
    x.applyQuaternion(QuaternionT<float>(0.0f, 0.0f, h, h));
    EXPECT_TRUE(x.equal(Vec3T<float>(0.0f, 1.0f, 0.0f), 1e-6f));
}

TEST(Point3D, EqualIgnoresDimensions) {
    Point3D p2(Vec2T<float>(1.0f, 2.0f));
    EXPECT_EQ(p2.dimensions, 2);
    EXPECT_EQ(p2.z, 0.0f);
    Point3D p3(Vec3T<float>(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(p3.dimensions, 3);
    EXPECT_TRUE(p2.equal(Vec3T<float>(1.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(p3.equal(Vec3T<float>(1.0f, 2.0f + 5e-7f, 0.0f)));
    EXPECT_FALSE(p3.equal(Vec3T<float>(1.0f, 2.0f, 1e-5f)));
}

TEST(RectAndRange, EqualityUniteAndConstructors) {
    EXPECT_TRUE(RectT<float>(0, 0, 10, 10) == RectT<float>(5e-7f, 0, 10, 10));
    EXPECT_FALSE(RectT<float>(0, 0, 10, 10) == RectT<float>(0, 0, 10, 10.001f));

    RectT<double> r(0, 0, 10, 10);
    // The spans 0..10 and 5..15 in x join to 0..15; 0..10 and -5..5 in y join to -5..10.
    r.unite(RectT<double>(5, -5, 10, 10));
    EXPECT_EQ(r.x, 0.0);
    EXPECT_EQ(r.y, -5.0);
    EXPECT_EQ(r.width, 15.0);
    EXPECT_EQ(r.height, 15.0);

    // Corners are taken in single precision even for doubles.
    RectT<double> fine(0.1, 0.0, 1.0, 1.0);
    fine.unite(fine);
    EXPECT_EQ(fine.x, static_cast<double>(0.1f));

    EXPECT_EQ(Range(true), Range(0, 2147483647));
    EXPECT_EQ(Range(false), Range(0, 0));
    EXPECT_EQ(Range(12), Range(12, 0));
    EXPECT_EQ(Vec4T<float>(1, 2, 3, 4).dot(Vec4T<float>(1, 1, 1, 1)), 10.0f);
}
