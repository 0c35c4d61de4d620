/*
 * Checks the arithmetic of quadratic and cubic curves: evaluation, length, bounds, lookup tables,
 * projection, splitting, transforms and intersections. Results are held against something
 * independent where possible, such as a dense polyline, a dense search or values worked out by
 * hand, and otherwise against the curve itself evaluated at the reported parameter. Each test
 * builds its own curves, because a curve carries cached tables and a parameter range that calls
 * change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Render/Geometry/Bezier.h"
#include "Render/Geometry/BezierUtil.h"

using namespace Tolvane::Core;

namespace {
// Point-symmetric about (50, 50), which it passes at exactly t = 0.5: (0 + 3 * 100 + 3 * 0 + 100)
// / 8 = 50 in x, and the same in y.
Bezier sCurve() {
    return Bezier(Vec2T<float>(0, 0), Vec2T<float>(100, 0), Vec2T<float>(0, 100),
                  Vec2T<float>(100, 100));
}

// Length of a curve by dense polyline, independent of the quadrature.
double polylineLength(const Bezier& curve) {
    double sum = 0.0;
    Vec2T<float> previous = curve.compute(0.0f);
    for (int i = 1; i <= 100000; ++i) {
        const Vec2T<float> p = curve.compute(static_cast<float>(i) / 100000.0f);
        // Summed in double, because adding 100000 tiny chords in float would lose more than the
        // tolerances allow.
        sum += std::hypot(static_cast<double>(p.x - previous.x),
                          static_cast<double>(p.y - previous.y));
        previous = p;
    }
    return sum;
}
}  // namespace

TEST(Bezier, EvaluationAndCache) {
    Bezier cubic = sCurve();
    EXPECT_EQ(cubic.getOrder(), 3);
    EXPECT_EQ(cubic.get(0.0f), Vec2T<float>(0, 0));
    EXPECT_EQ(cubic.get(1.0f), Vec2T<float>(100, 100));
    EXPECT_EQ(cubic.compute(0.5f), Vec2T<float>(50, 50));
    EXPECT_FALSE(cubic.isDirty());  // built at construction
    EXPECT_NEAR(cubic.length(), polylineLength(cubic), 0.05);
    // Both coordinates only ever grow or stand still (dx/dt = 300 (1 - 2t)^2), so the box ends at
    // the end points although the control points pull sideways.
    const RectT<float> box = cubic.getBbox();
    EXPECT_EQ(box.x, 0.0f);
    EXPECT_NEAR(box.width, 100.0f, 1e-4);

    Bezier quad(0, 0, 5, 10, 10, 0);
    EXPECT_EQ(quad.getOrder(), 2);
    EXPECT_NEAR(quad.getBbox().height, 5.0f, 1e-5);  // the apex is at t = 0.5, y = 5
    EXPECT_NEAR(quad.length(), polylineLength(quad), 0.01);

    // The whole curve lies at negative coordinates, so a box that started from 0 instead of from
    // the curve's own points would reach too far.
    Bezier negative(Vec2T<float>(-50, -40), Vec2T<float>(-10, -90), Vec2T<float>(-80, -70),
                    Vec2T<float>(-20, -30));
    const RectT<float> negBox = negative.getBbox();
    EXPECT_LT(negBox.x + negBox.width, 0.0f);
    EXPECT_LT(negBox.y + negBox.height, 0.0f);
    EXPECT_LT(negBox.y, -40.0f);

    // A single point is filled up to the three of a quadratic, and the curve stays at that point
    // for every t.
    Bezier padded(std::vector<Vec2T<float>>{{1, 1}});
    EXPECT_EQ(padded.getOrder(), 2);
    EXPECT_EQ(padded.get(0.5f), Vec2T<float>(1, 1));
}

TEST(Bezier, LookupTableAndAbscissaSearch) {
    Bezier cubic = sCurve();
    const auto* first = &cubic.getLut(150);
    // A table for n steps has n + 1 entries, both ends included. Asking again with the same n
    // returns the same table; another n gives one of that size.
    EXPECT_EQ(cubic.getLut(150).size(), 151u);
    EXPECT_EQ(&cubic.getLut(150), first);
    EXPECT_EQ(cubic.getLut(100).size(), 101u);
    EXPECT_TRUE(cubic.getLut(-1).empty());

    Bezier line(Vec2T<float>(0, 0), Vec2T<float>(10, 0), Vec2T<float>(20, 0), Vec2T<float>(30, 0));
    // Values outside 0 to 1 mark an x beyond the curve: -1 before its start, 2 past its end.
    EXPECT_EQ(line.getTForX(-5.0f, 30), -1.0f);
    EXPECT_EQ(line.getTForX(35.0f, 30), 2.0f);
    // Inside the table: (i + smoothstep) / (steps + 1), i the table segment's end index.
    const float t = line.getTForX(15.5f, 30);
    // The table's x values are 0, 1, ... 30, so 15.5 lies halfway between entries 15 and 16.
    // Smoothstep of 0.5 is 0.5, which gives (16 + 0.5) / 31 = 0.532.
    EXPECT_NEAR(t, (16.0f + 0.5f * 0.5f * (3.0f - 2.0f * 0.5f)) / 31.0f, 1e-5);
}

TEST(Bezier, PointTestsAndProjection) {
    Bezier cubic = sCurve();
    const auto& lut = cubic.getLut(150);
    float t = -1.0f;
    EXPECT_TRUE(cubic.on(lut[75], &t, 0.01f));
    // on() reports the matching table index divided by the number of entries, 151 for 150 steps,
    // so t here is about 0.497 although the entry was computed at 0.5.
    EXPECT_FLOAT_EQ(t, 75.0f / 151.0f);
    EXPECT_FALSE(cubic.on(Vec2T<float>(90, 10), &t, 0.5f));

    float distance = 0.0f;
    const Vec2T<float> start = cubic.project(Vec2T<float>(-10, -10), &t, &distance);
    EXPECT_EQ(start, Vec2T<float>(0, 0));
    EXPECT_EQ(t, 0.0f);
    EXPECT_NEAR(distance, std::sqrt(200.0f), 1e-4);

    // Away from the ends: the nearest point found by a dense search, within a fine step.
    const Vec2T<float> target(52, 48);
    float best = 1e9f;
    for (int i = 0; i <= 100000; ++i)
        best = std::min(best, cubic.compute(i / 100000.0f).distance(target));
    // The three results must belong together: the distance is that of the returned point, and the
    // point is the curve at the returned t.
    const Vec2T<float> near = cubic.project(target, &t, &distance);
    EXPECT_NEAR(distance, best, 0.05f);
    EXPECT_NEAR(near.distance(target), distance, 1e-4);
    EXPECT_EQ(near, cubic.compute(t));
}

TEST(Bezier, SplitHullAndDuplicate) {
    Bezier cubic = sCurve();
    std::vector<Vec2T<float>> hull;
    cubic.hull(0.5f, hull);
    // The hull lists each round of interpolation: 4 control points, then 3, 2 and 1. The last is
    // the point on the curve. A quadratic gives 3 + 2 + 1 = 6.
    EXPECT_EQ(hull.size(), 10u);
    EXPECT_EQ(hull[9], Vec2T<float>(50, 50));

    // T1 and T2 say which part of a parent curve this one is. Splitting halfway through 0.2 to 0.6
    // puts the border at 0.2 + 0.5 * 0.4 = 0.4, and the halves must share it.
    cubic.setT1(0.2f);
    cubic.setT2(0.6f);
    auto halves = cubic.split(0.5f);
    EXPECT_EQ(halves.first->getT1(), 0.2f);
    EXPECT_FLOAT_EQ(halves.first->getT2(), 0.4f);
    EXPECT_FLOAT_EQ(halves.second->getT1(), 0.4f);
    EXPECT_EQ(halves.second->getT2(), 0.6f);
    EXPECT_TRUE(halves.first->isBezier());
    EXPECT_EQ(halves.first->lastPoint(), Vec2T<float>(50, 50));
    // The right half from t = 0.5 runs through the original's t = 0.75.
    EXPECT_NEAR(halves.second->get(0.5f).distance(sCurve().compute(0.75f)), 0.0f, 1e-4);

    auto copy = halves.second->duplicate();
    // A duplicate keeps the points but not the range: it counts as a whole curve from 0 to 1.
    EXPECT_EQ(copy->getT1(), 0.0f);
    EXPECT_EQ(copy->getT2(), 1.0f);
    EXPECT_TRUE(copy->isBezier());

    Bezier quad(0, 0, 5, 10, 10, 0);
    std::vector<Vec2T<float>> quadHull;
    quad.hull(0.25f, quadHull);
    EXPECT_EQ(quadHull.size(), 6u);
}

TEST(Bezier, RaiseOnlyQuadratics) {
    Bezier quad(0, 0, 6, 12, 12, 0);
    auto cubic = quad.raise();
    ASSERT_NE(cubic, nullptr);
    EXPECT_EQ(cubic->getOrder(), 3);
    // Raising adds a control point without changing the shape, so both curves agree at the same t,
    // not just as a set of points.
    for (float t : {0.1f, 0.5f, 0.9f}) {
        EXPECT_NEAR(cubic->compute(t).distance(quad.compute(t)), 0.0f, 1e-4) << t;
    }
    EXPECT_EQ(cubic->raise(), nullptr);  // five points: no such segment
}

TEST(Bezier, TransformsRebuildCaches) {
    Bezier cubic = sCurve();
    const float length = cubic.length();
    const auto* lut = &cubic.getLut(10);
    // A zero offset changes no point and keeps the table; the scale below must bring new entries
    // and a new length.
    cubic.offset(Vec2T<float>());
    EXPECT_EQ(&cubic.getLut(10), lut);
    cubic.scale(2.0f);
    EXPECT_NEAR(cubic.length(), 2.0f * length, 1e-3);
    EXPECT_EQ(cubic.getLut(10).back(), Vec2T<float>(200, 200));
    cubic.offset(Vec2T<float>(1, 1));
    EXPECT_EQ(cubic.getBbox().x, 1.0f);
    // A translation by (-1, -1) that undoes the offset above, so the start is back at the origin.
    cubic.transform(AffineT<float>(1, 0, -1, 0, 1, -1));
    EXPECT_EQ(cubic.getLut(10).front(), Vec2T<float>(0, 0));
    // The angle is in degrees: half a turn about the origin takes (200, 200) to (-200, -200) and
    // leaves the length as it was.
    cubic.rotate(Vec2T<float>(0, 0), 180.0f);
    EXPECT_NEAR(cubic.lastPoint().x, -200.0f, 1e-3);
    EXPECT_NEAR(cubic.length(), 2.0f * length, 1e-3);
}

TEST(Bezier, SimplicityAndReduction) {
    Bezier gentle(Vec2T<float>(0, 0), Vec2T<float>(30, 10), Vec2T<float>(70, 10),
                  Vec2T<float>(100, 0));
    EXPECT_TRUE(gentle.simple());
    Bezier straight(Vec2T<float>(0, 0), Vec2T<float>(1, 1), Vec2T<float>(2, 2), Vec2T<float>(3, 3));
    EXPECT_TRUE(straight.simple());  // parallel end normals, whatever the rounding
    Bezier wave = sCurve();
    // Its inner control points lie on opposite sides of the line between the ends, so the curve
    // bends both ways.
    EXPECT_FALSE(wave.simple());

    std::vector<std::unique_ptr<Bezier>> pieces;
    wave.reduce(pieces);
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_EQ(pieces.front()->getT1(), 0.0f);
    EXPECT_NEAR(pieces.back()->getT2(), 1.0f, 1e-5);
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_TRUE(pieces[i]->simple()) << i;
        // Each piece starts where the one before ended; a gap would leave part of the curve out.
        if (i > 0) {
            EXPECT_NEAR(pieces[i]->getT1(), pieces[i - 1]->getT2(), 1e-5) << i;
        }
        // Each piece lies on the original curve at its range.
        EXPECT_NEAR(pieces[i]->startPoint().distance(wave.compute(pieces[i]->getT1())), 0.0f, 0.05f)
            << i;
    }

    // A cusp needs a simple step shorter than the scan step: reduction stops early.
    Bezier cusp(Vec2T<float>(0, 0), Vec2T<float>(100, 100), Vec2T<float>(0, 100),
                Vec2T<float>(100, 0));
    // At t = 0.5 both derivatives, 300 (1 - 2t)^2 and 300 (1 - 2t), are zero, so the curve has no
    // direction there. That reduction stopped can be seen from the last piece ending before 1.
    std::vector<std::unique_ptr<Bezier>> cuspPieces;
    cusp.reduce(cuspPieces);
    for (const auto& piece : cuspPieces) EXPECT_LT(piece->getT2(), 1.0f);
}

TEST(Bezier, ThroughThreePoints) {
    const Vec2T<float> s(0, 0);
    const Vec2T<float> b(50, 40);
    const Vec2T<float> e(100, 0);
    // Solving b = s/4 + c/2 + e/4 for the middle control point gives c = (50, 80).
    auto quad = Bezier::quadraticFromPoints(s, b, e, 0.5f);
    EXPECT_NEAR(quad->compute(0.5f).distance(b), 0.0f, 1e-4);
    // At t = 0 or 1 the middle point cannot be solved for, so b takes the place of the first or
    // the last point.
    EXPECT_EQ(Bezier::quadraticFromPoints(s, b, e, 0.0f)->point(0), b);
    EXPECT_EQ(Bezier::quadraticFromPoints(s, b, e, 1.0f)->point(2), b);
    for (float t : {0.3f, 0.5f, 0.7f}) {
        auto cubic = Bezier::cubicFromPoints(s, b, e, t);
        EXPECT_EQ(cubic->startPoint(), s);
        EXPECT_EQ(cubic->lastPoint(), e);
        EXPECT_NEAR(cubic->compute(t).distance(b), 0.0f, 1e-3) << t;
    }
}

TEST(Bezier, CurveIntersections) {
    Bezier a(Vec2T<float>(0, 0), Vec2T<float>(30, 100), Vec2T<float>(70, 100),
             Vec2T<float>(100, 0));
    Bezier b(Vec2T<float>(0, 80), Vec2T<float>(30, -20), Vec2T<float>(70, -20),
             Vec2T<float>(100, 80));
    std::vector<Vec2T<float>> out;
    // Each result is a pair of parameters, x on a and y on b. The curves share their x values, so
    // they meet where 300 t (1 - t) = 40, near t = 0.158 and 0.842.
    a.intersects(&b, out);
    ASSERT_FALSE(out.empty());
    for (const auto& pair : out) {
        EXPECT_LT(a.compute(pair.x).distance(b.compute(pair.y)), 1.0f) << pair.x << "," << pair.y;
    }

    std::vector<Vec2T<float>> none;
    Bezier far(Vec2T<float>(500, 500), Vec2T<float>(530, 600), Vec2T<float>(570, 600),
               Vec2T<float>(600, 500));
    a.intersects(&far, none);
    EXPECT_TRUE(none.empty());

    // A curve crossing itself.
    Bezier loop(Vec2T<float>(0, 0), Vec2T<float>(200, 100), Vec2T<float>(-100, 100),
                Vec2T<float>(100, 0));
    std::vector<Vec2T<float>> self;
    // A null curve asks for the crossings of the curve with itself; both numbers of a pair are
    // then parameters on the same curve.
    loop.intersects(nullptr, self);
    for (const auto& pair : self)
        EXPECT_LT(loop.compute(pair.x).distance(loop.compute(pair.y)), 1.0f);
    std::vector<Vec2T<float>> simpleSelf;
    Bezier(Vec2T<float>(0, 0), Vec2T<float>(30, 10), Vec2T<float>(70, 10), Vec2T<float>(100, 0))
        .selfIntersects(simpleSelf);
    EXPECT_TRUE(simpleSelf.empty());
}

TEST(Bezier, CoincidingCurvesEndTheSearch) {
    // Two identical curves overlap everywhere: the search is bounded and still reports points
    // that lie on both.
    Bezier a(Vec2T<float>(0, 0), Vec2T<float>(300, 400), Vec2T<float>(700, -400),
             Vec2T<float>(1000, 0));
    Bezier b(Vec2T<float>(0, 0), Vec2T<float>(300, 400), Vec2T<float>(700, -400),
             Vec2T<float>(1000, 0));
    std::vector<Vec2T<float>> out;
    // Calls the pairwise search directly on the whole curves; intersects() below goes through its
    // own path to the same kind of result.
    BezierUtil::pair_iteration(a, b, out);
    EXPECT_FALSE(out.empty());
    for (const auto& pair : out) EXPECT_LT(a.compute(pair.x).distance(b.compute(pair.y)), 1.0f);
    // Emptied so that the last loop looks only at pairs from the second search.
    out.clear();
    a.intersects(&b, out);
    for (const auto& pair : out) EXPECT_LT(a.compute(pair.x).distance(b.compute(pair.y)), 1.0f);
}
