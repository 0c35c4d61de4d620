/*
 * Checks 2D affine transforms by mapping sample points through them and comparing the results with
 * hand-computed positions. The cases cover building a transform from anchor, position, scale and
 * rotation, the two orders of composition, inversion and skew. Tolerances are zero where the
 * arithmetic is exact and small where sines and tangents take part.
 */
#include <gtest/gtest.h>

#include "Render/Foundation/Math/AffineT.h"

using namespace Tolvane::Core;

namespace {

// A tolerance of 0 makes EXPECT_NEAR demand exact equality, so pass it only where no rounding can
// occur.
template <typename T>
void expectPoint(const AffineT<T>& m, Vec2T<T> p, T ex, T ey, T tol) {
    Vec2T<T> r = m.transformPoint(p);
    EXPECT_NEAR(r.x, ex, tol) << "from " << p.x << "," << p.y;
    EXPECT_NEAR(r.y, ey, tol) << "from " << p.x << "," << p.y;
}

}  // namespace

TEST(AffineT, SetMapsAnchorToPositionThenRotatesAndScales) {
    AffineT<double> m;
    // The arguments are anchor, position, scale and an angle in degrees. Scaling acts before
    // rotation: with the two swapped, the uneven scale (2, 1) would send (11, 0) to (100, 51)
    // instead of (100, 52).
    m.set(Vec2T<double>(10, 0), Vec2T<double>(100, 50), Vec2T<double>(2, 1), 90.0);
    expectPoint(m, {10.0, 0.0}, 100.0, 50.0, 1e-6);
    expectPoint(m, {11.0, 0.0}, 100.0, 52.0, 1e-6);  // (1,0) scaled to (2,0), rotated to (0,2)
    expectPoint(m, {10.0, 1.0}, 99.0, 50.0, 1e-6);   // (0,1) rotated to (-1,0)

    AffineT<float> f;
    f.set(Vec2T<float>(0, 0), Vec2T<float>(5, 5), Vec2T<float>(1, 1), 0.0f);
    expectPoint(f, {1.0f, 2.0f}, 6.0f, 7.0f, 0.0f);
}

TEST(AffineT, MultiplyAppliesOtherAfterPremultiplyBefore) {
    // The six values are the two rows of the matrix, so the third and sixth are the translation.
    const AffineT<double> shift(1, 0, 5, 0, 1, 0);
    const AffineT<double> twice(2, 0, 0, 0, 2, 0);
    AffineT<double> after = twice;
    after.multiply(shift);
    // Doubling first and shifting second gives 1 * 2 + 5 = 7; the premultiplied case below shifts
    // first and gives (1 + 5) * 2 = 12.
    expectPoint(after, {1.0, 0.0}, 7.0, 0.0, 0.0);
    AffineT<double> before = twice;
    before.premultiply(shift);
    expectPoint(before, {1.0, 0.0}, 12.0, 0.0, 0.0);
}

TEST(AffineT, InverseAndSingularTransforms) {
    AffineT<double> m;
    m.set(Vec2T<double>(3, -2), Vec2T<double>(40, 7), Vec2T<double>(1.5, 0.5), 33.0);
    AffineT<double> both = m;
    both.multiply(m.getInverse());
    expectPoint(both, {3.0, 4.0}, 3.0, 4.0, 1e-9);

    const AffineT<float> singular(1e-4f, 0, 7, 0, 1e-3f, 9);  // det 1e-7
    // For a singular matrix getInverse falls back to the default transform, while inverse returns
    // false and leaves its output argument as it was.
    EXPECT_EQ(singular.getInverse(), AffineT<float>());
    AffineT<float> out(2, 0, 1, 0, 2, 1);
    EXPECT_FALSE(singular.inverse(out));
    EXPECT_EQ(out, AffineT<float>(2, 0, 1, 0, 2, 1));
    AffineT<float> ok;
    EXPECT_TRUE(AffineT<float>(2, 0, 4, 0, 4, 8).inverse(ok));
    // x' = 2x + 4 inverts to x = 0.5x' - 2, and y' = 4y + 8 to y = 0.25y' - 2.
    EXPECT_EQ(ok, AffineT<float>(0.5f, 0, -2, 0, 0.25f, -2));
}

TEST(AffineT, SkewFromAxisActsBeforeTheHeldTransform) {
    AffineT<double> m;
    m.skewFromAxis(0.0, 45.0);  // x += tan(45) y
    expectPoint(m, {0.0, 1.0}, 1.0, 1.0, 1e-6);
    expectPoint(m, {1.0, 0.0}, 1.0, 0.0, 1e-6);

    AffineT<double> vertical;
    vertical.skewFromAxis(90.0, 45.0);  // along y: y -= tan(45) x
    expectPoint(vertical, {1.0, 0.0}, 1.0, -1.0, 1e-6);

    AffineT<double> moved(1, 0, 10, 0, 1, 0);
    moved.skewFromAxis(0.0, 45.0);
    expectPoint(moved, {0.0, 1.0}, 11.0, 1.0, 1e-6);  // skewed first, then moved
}
