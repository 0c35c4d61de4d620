/*
 * Checks Euler angles, quaternions and 4x4 matrices against one another and against 3x3 matrices
 * multiplied out in double precision from single-axis rotations. Computed float results are mostly
 * compared with a tolerance; exact comparison is kept for values that must come back unchanged or
 * are exact in binary. Vectors are columns and angles are radians. Matrix elements are stored
 * column by column, so the translation sits in elements 12 to 14 and element 11 belongs to the
 * bottom row.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/QuaternionT.h"

using namespace Tolvane::Core;

namespace {

using M3 = std::array<std::array<double, 3>, 3>;

// In the product a * b the right factor acts on a point first. The result has to start at zero
// because the loop accumulates into it.
M3 mul(const M3& a, const M3& b) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
M3 rx(double t) {
    return {{{1, 0, 0}, {0, std::cos(t), -std::sin(t)}, {0, std::sin(t), std::cos(t)}}};
}
// The minus sign sits below the diagonal here, unlike in rx and rz: a positive turn about y takes
// z toward x.
M3 ry(double t) {
    return {{{std::cos(t), 0, std::sin(t)}, {0, 1, 0}, {-std::sin(t), 0, std::cos(t)}}};
}
// A quarter turn takes (1, 0, 0) to (0, 1, 0).
M3 rz(double t) {
    return {{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}};
}

// The rotation matrix of each order code, built from the single-axis rotations.
M3 orderMatrix(int order, double x, double y, double z) {
    // The factors stand in the order of the axes, so the last one acts first: code 1 turns about
    // z, then y, then x. The default branch serves code 6.
    switch (order) {
        case 1:
            return mul(mul(rx(x), ry(y)), rz(z));
        case 2:
            return mul(mul(ry(y), rz(z)), rx(x));
        case 3:
            return mul(mul(rz(z), rx(x)), ry(y));
        case 4:
            return mul(mul(rx(x), rz(z)), ry(y));
        case 5:
            return mul(mul(ry(y), rx(x)), rz(z));
        default:
            return mul(mul(rz(z), ry(y)), rx(x));
    }
}

// Reads through at(row, column), so the comparison does not depend on how the elements are stored.
void expectUpper3(const Mat4T<float>& m, const M3& expected, double tol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.at(i, j), expected[i][j], tol) << "row " << i << " col " << j;
}

void expectMatNear(const Mat4T<float>& a, const Mat4T<float>& b, float tol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.elements[i], b.elements[i], tol) << "element " << i;
}

// Expects unit quaternions. The dot product is the cosine of half the angle between the rotations,
// so 1e-5 allows a difference of about 0.009 radians, half a degree.
void expectSameRotation(const QuaternionT<float>& a, const QuaternionT<float>& b) {
    // q and -q are the same rotation.
    const float d = std::fabs(a.dot(b));
    EXPECT_NEAR(d, 1.0f, 1e-5f);
}

}  // namespace

// Euler -> quaternion -> matrix matches the hand-built matrix of the order, and the matrix gives
// the angles back, for every order away from gimbal lock.
TEST(Rotation, EulerQuaternionMatrixRoundTripForEveryOrder) {
    // Which axis is the middle one changes with the order, so no angle in the table is close to a
    // quarter turn. The last row goes beyond it in x and z to reach the case of equivalent angles.
    const float angles[][3] = {{0.3f, -0.4f, 0.5f},
                               {-1.2f, 0.7f, 1.4f},
                               {0.0f, 0.0f, 0.0f},
                               {1.3f, -1.1f, -0.2f},
                               {2.9f, -1.1f, 2.5f}};
    for (int order = 1; order <= 6; ++order) {
        for (const auto& a : angles) {
            SCOPED_TRACE(testing::Message()
                         << "order " << order << " angles " << a[0] << "," << a[1] << "," << a[2]);
            EulerT<float> e(a[0], a[1], a[2], order);
            QuaternionT<float> q;
            q.setWithEuler(e);
            EXPECT_NEAR(q.length(), 1.0f, 1e-6f);
            Mat4T<float> m;
            m.setWithQuaternion(q);
            expectUpper3(m, orderMatrix(order, a[0], a[1], a[2]), 1e-5);

            EulerT<float> back;
            back.setWithMat4(m, order);
            EXPECT_EQ(back.order, order);
            // The middle angle comes back in [-90, 90] degrees, so angles beyond that return as
            // the equivalent set; the rotation is the same either way.
            Mat4T<float> again;
            // Chaining works because setWithEuler returns the quaternion it has just set.
            again.setWithQuaternion(QuaternionT<float>().setWithEuler(back));
            expectMatNear(again, m, 1e-5f);
            // 1.5 lies just below a quarter turn, 1.5708. The first four rows pass and must return
            // their own angles; the last row, with 2.9, is judged by its matrix alone.
            if (std::fabs(a[0]) < 1.5f && std::fabs(a[1]) < 1.5f && std::fabs(a[2]) < 1.5f) {
                EXPECT_NEAR(back.x, a[0], 1e-4f);
                EXPECT_NEAR(back.y, a[1], 1e-4f);
                EXPECT_NEAR(back.z, a[2], 1e-4f);
            }

            QuaternionT<float> fromMat;
            fromMat.setWithMat4(m);
            expectSameRotation(fromMat, q);
        }
    }
}

TEST(Rotation, GimbalLockAndSpecialOrders) {
    const float halfPi = 1.5707963f;
    // With y at a quarter turn, x and z turn about the same axis and only their sum counts: 0.4
    // and 0.3 come back as x near 0.7 and z exactly 0.
    EulerT<float> e(0.4f, halfPi, 0.3f, EulerT<float>::XYZ);
    QuaternionT<float> q;
    q.setWithEuler(e);
    Mat4T<float> m;
    m.setWithQuaternion(q);
    EulerT<float> back;
    back.setWithMat4(m, 1);
    // The tolerance is wide because an angle is poorly determined where its sine is near 1: an
    // error of 1e-7 in the sine moves it by about 0.00045.
    EXPECT_NEAR(back.y, halfPi, 1e-3f);
    EXPECT_EQ(back.z, 0.0f);
    // x absorbs the whole rotation: the angles still describe the same matrix.
    Mat4T<float> again;
    again.setWithQuaternion(QuaternionT<float>().setWithEuler(back));
    expectMatNear(again, m, 1e-4f);

    QuaternionT<float> zero(0.1f, 0.2f, 0.3f, 0.9f);
    // Order 0 overwrites the quaternion with zeros, which is no rotation, while the unknown order
    // 7 below leaves it alone.
    zero.setWithEuler(EulerT<float>(1.0f, 2.0f, 3.0f, 0));
    EXPECT_EQ(zero, QuaternionT<float>(0, 0, 0, 0));
    QuaternionT<float> kept(0.1f, 0.2f, 0.3f, 0.9f);
    kept.setWithEuler(EulerT<float>(1.0f, 2.0f, 3.0f, 7));
    EXPECT_EQ(kept, QuaternionT<float>(0.1f, 0.2f, 0.3f, 0.9f));

    EulerT<float> keepOrder(0.0f, 0.0f, 0.0f, 5);
    // Passing order 0 means using the order already stored, here 5.
    keepOrder.setWithMat4(m, 0);
    EXPECT_EQ(keepOrder.order, 5);
    EulerT<float> unknown(0.1f, 0.2f, 0.3f, 1);
    // An unknown order is still recorded, but the angles stay as they were.
    unknown.setWithMat4(m, 9);
    EXPECT_EQ(unknown.order, 9);
    EXPECT_EQ(unknown.x, 0.1f);
}

TEST(Rotation, SlerpAndLerp) {
    // The sine and cosine of 45 degrees; a quaternion holds half the angle, so z90 is a quarter
    // turn.
    const float h = std::sqrt(0.5f);
    const QuaternionT<float> id;
    const QuaternionT<float> z90(0.0f, 0.0f, h, h);
    QuaternionT<float> half = id;
    // slerp changes the object it is called on, hence the copy of the identity.
    half.slerp(z90, 0.5f);
    const float s = std::sin(0.3926991f), c = std::cos(0.3926991f);  // 45 degrees about z
    EXPECT_NEAR(half.z, s, 1e-6f);
    EXPECT_NEAR(half.w, c, 1e-6f);

    // Toward -q is the same rotation: the result is -q for every t.
    const QuaternionT<float> q(0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f);
    const QuaternionT<float> negQ(-q.x, -q.y, -q.z, -q.w);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        QuaternionT<float> r = q;
        r.slerp(negQ, t);
        EXPECT_NEAR(r.x, negQ.x, 1e-6f);
        EXPECT_NEAR(r.w, negQ.w, 1e-6f);
    }

    // Identical inputs come back untouched, whatever t.
    const QuaternionT<float> odd(0.5f, 0.5f, 0.5f, 0.4f);
    EXPECT_EQ(QuaternionT<float>::lerp(odd, odd, 0.7f), odd);
    QuaternionT<float> end = QuaternionT<float>::lerp(id, z90, 1.0f);
    EXPECT_NEAR(end.z, h, 1e-6f);

    QuaternionT<float> p;
    // z becomes 2 * h * h = 1 and w becomes h * h - h * h = 0.
    p.multiplyQuaternions(z90, z90);  // 180 degrees about z
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
    EXPECT_NEAR(p.w, 0.0f, 1e-6f);
}

TEST(Mat4, ComposeDecomposeRoundTrip) {
    struct Case {
        Vec3T<float> anchor, position, scale;
        EulerT<float> rotation;
    };
    const Case cases[] = {
        {{10, 20, 0}, {100, 50, 0}, {1, 1, 1}, {0, 0, 0.7f}},
        {{-3, 4, 5}, {1, -2, 3}, {2, 0.5f, 3}, {0.4f, -0.3f, 1.2f}},
        {{0, 0, 0}, {7, 8, 9}, {1.5f, 1.5f, 1.5f}, {2.0f, 0.1f, -0.9f}},
    };
    for (const Case& c : cases) {
        QuaternionT<float> q;
        q.setWithEuler(c.rotation);
        Mat4T<float> m;
        m.compose(c.anchor, c.position, q, c.scale);

        // A point p maps to position + R S (p - anchor), checked through the hand-built rotation.
        const Vec3T<float> p(1.0f, -2.0f, 0.5f);
        // Scaling comes before rotation, along the object's own axes; at p = anchor this is zero,
        // so the anchor lands exactly on position.
        const Vec3T<float> local = (p - c.anchor) * c.scale;
        // The cases give their rotation three angles and no order, so the default order has to
        // match code 1.
        const M3 r = orderMatrix(1, c.rotation.x, c.rotation.y, c.rotation.z);
        const Vec3T<float> mapped = m.mult(p);
        EXPECT_NEAR(mapped.x,
                    c.position.x + r[0][0] * local.x + r[0][1] * local.y + r[0][2] * local.z, 1e-4);
        EXPECT_NEAR(mapped.y,
                    c.position.y + r[1][0] * local.x + r[1][1] * local.y + r[1][2] * local.z, 1e-4);
        EXPECT_NEAR(mapped.z,
                    c.position.z + r[2][0] * local.x + r[2][1] * local.y + r[2][2] * local.z, 1e-4);

        Vec3T<float> pos, scale;
        QuaternionT<float> rot;
        // The matrix stores only the combined translation, position - R S anchor, so the same
        // anchor has to be passed in to get position back.
        m.decompose(c.anchor, pos, rot, scale);
        EXPECT_TRUE(pos.equal(c.position, 1e-4f)) << pos.x << "," << pos.y << "," << pos.z;
        EXPECT_TRUE(scale.equal(c.scale, 1e-5f)) << scale.x << "," << scale.y << "," << scale.z;
        expectSameRotation(rot, q);
    }

    // Zero anchor, unit scale, identity rotation: a pure translation.
    Mat4T<float> t;
    t.compose(Vec3T<float>(), Vec3T<float>(4, 5, 6), QuaternionT<float>(), Vec3T<float>(1, 1, 1));
    Mat4T<float> expected;
    // A default matrix is the identity, so only the translation needs setting.
    expected.elements[12] = 4;
    expected.elements[13] = 5;
    expected.elements[14] = 6;
    EXPECT_EQ(t, expected);
}

TEST(Mat4, DecomposeNegativeAndZeroScale) {
    QuaternionT<float> q;
    q.setWithEuler(EulerT<float>(0.2f, 0.3f, 0.4f, 1));
    Mat4T<float> m;
    // One negative factor mirrors the space: the determinant is -2 * 3 * 4 = -24. Its sign does
    // not tell which axis was mirrored; the test mirrors x, and there the scale comes back as
    // given.
    m.compose(Vec3T<float>(1, 2, 3), q, Vec3T<float>(-2, 3, 4));
    EXPECT_LT(m.determinant(), 0.0f);
    Vec3T<float> pos, scale;
    QuaternionT<float> rot;
    m.decompose(pos, rot, scale);
    EXPECT_TRUE(scale.equal(Vec3T<float>(-2, 3, 4), 1e-5f));
    EXPECT_TRUE(pos.equal(Vec3T<float>(1, 2, 3), 1e-6f));
    expectSameRotation(rot, q);

    Mat4T<float> flat;
    flat.compose(Vec3T<float>(), QuaternionT<float>(), Vec3T<float>(0, 1, 1));
    flat.decompose(pos, rot, scale);
    // A scale of zero does not round-trip: it is reported as 1e-6.
    EXPECT_EQ(scale.x, 1e-6f);
    EXPECT_EQ(scale.y, 1.0f);
}

TEST(Mat4, InverseProductsAndPostMultipliedSteps) {
    Mat4T<float> m;
    QuaternionT<float> q;
    q.setWithEuler(EulerT<float>(0.5f, -0.2f, 1.0f, 1));
    m.compose(Vec3T<float>(3, 1, -2), Vec3T<float>(10, -4, 2), q, Vec3T<float>(2, 1.5f, 0.5f));
    // With a bottom row other than (0, 0, 0, 1), an inverse that assumed an affine matrix would
    // fail the product check.
    m.elements[3] = 0.01f;  // some projective part too
    Mat4T<float> inv;
    ASSERT_TRUE(m.getInverse(inv));
    Mat4T<float> prod;
    Mat4T<float>::mult(m, inv, prod);
    expectMatNear(prod, Mat4T<float>(), 1e-5f);
    // out may alias an input
    Mat4T<float> alias = m;
    // Storing products straight into the output would overwrite elements of the left factor that
    // later sums still read.
    Mat4T<float>::mult(alias, inv, alias);
    expectMatNear(alias, Mat4T<float>(), 1e-5f);

    Mat4T<float> singular;
    // Clears a diagonal element of the identity, which makes the determinant zero.
    singular.elements[5] = 0.0f;
    // Starts as m so that the identity found afterwards must have been written by the failed call.
    Mat4T<float> out = m;
    EXPECT_FALSE(singular.getInverse(out));
    EXPECT_EQ(out, Mat4T<float>());

    // translate, scale and rotateZ act on the point first (M = M . step).
    Mat4T<float> steps;
    // The last call acts first, so the order matters: with translate moved to the end, the point
    // would land at (0, 22) instead of (10, 2).
    steps.translate(10, 0, 0);
    steps.rotateZ(1.5707963f);
    steps.scale(2, 1, 1);
    const Vec3T<float> p =
        steps.mult(Vec3T<float>(1, 0, 0));  // scaled to (2,0), rotated to (0,2), moved
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);

    Mat4T<float> persp;
    persp.elements[11] = -1.0f;  // w = -z
    persp.elements[15] = 0.0f;
    // w is 2 for z = -2, so the division turns (2, 4, -2) into (1, 2, -1). The operator below
    // leaves the four components undivided.
    const Vec3T<float> projected = persp.multAndProject(Vec3T<float>(2, 4, -2));
    EXPECT_EQ(projected, Vec3T<float>(1, 2, -1));
    const Vec4T<float> h = persp * Vec4T<float>(2, 4, -2, 1);
    EXPECT_EQ(h, Vec4T<float>(2, 4, -2, 2));
}

TEST(Mat4, LookAt) {
    Mat4T<float> m;
    m.elements[12] = 7.0f;
    // The z axis points from the target to the eye, here (1, 0, 0), and fills the third column.
    // The x axis is up cross z, (0, 0, -1), and fills the first.
    m.setLookAt(Vec3T<float>(5, 0, 0), Vec3T<float>(), Vec3T<float>(0, 1, 0));
    expectUpper3(m, M3{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, 1e-6);
    EXPECT_EQ(m.elements[12], 7.0f);  // translation untouched

    Mat4T<float> same;
    // With the eye on the positive z axis the computed axes are those of the world, hence the
    // identity.
    same.setLookAt(Vec3T<float>(0, 0, 5), Vec3T<float>(), Vec3T<float>(0, 1, 0));
    expectMatNear(same, Mat4T<float>(), 1e-6f);

    // Eye on the target: z falls back to (1, 0, 0).
    Mat4T<float> degenerate;
    degenerate.setLookAt(Vec3T<float>(1, 1, 1), Vec3T<float>(1, 1, 1), Vec3T<float>(0, 1, 0));
    EXPECT_EQ(degenerate.at(0, 2), 1.0f);
}
