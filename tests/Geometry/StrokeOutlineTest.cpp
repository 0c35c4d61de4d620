// The pieces of a stroke: each one convex and wound positively, and their union the offsetter's
// stroke of the same polyline, for every join and cap, open and closed, over sharp turns, turns
// straight back, single, collinear and repeated points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ThirdParty/clipper/clipper.hpp"

#include "Render/Geometry/StrokeOutline.h"

using namespace Tolvane::Core;

namespace {

using P = Vec2T<double>;
constexpr double kScale = 1000.0;
constexpr double kPi = 3.141592653589793;

class RingCollector : public RingSink {
public:
    void beginRing() override { rings.emplace_back(); }
    void point(double x, double y) override { rings.back().emplace_back(x, y); }
    void closeRing() override {}

    std::vector<std::vector<P>> rings;
};

double RingArea(const std::vector<P>& ring) {
    double sum = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const P& a = ring[i];
        const P& b = ring[(i + 1) % ring.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5 * sum;
}

// Empty when the ring is finite, of positive area and convex (every turn to the same side, the
// turns adding up to one revolution), else what is wrong with it.
std::string RingFault(const std::vector<P>& ring) {
    if (ring.size() < 3) return "fewer than 3 points";
    for (const P& p : ring) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "a point not finite";
    }
    const double area = RingArea(ring);
    if (!(area > 0.0)) return "area " + std::to_string(area);
    double turning = 0.0;
    double scale = 0.0;
    for (const P& p : ring) scale = std::max({scale, std::fabs(p.x), std::fabs(p.y)});
    for (size_t i = 0; i < ring.size(); ++i) {
        const P& a = ring[i];
        const P& b = ring[(i + 1) % ring.size()];
        const P& c = ring[(i + 2) % ring.size()];
        const P u = b - a;
        const P v = c - b;
        const double cross = u.x * v.y - u.y * v.x;
        if (cross < -1e-9 * scale * scale) return "a reflex corner at point " + std::to_string(i);
        turning += std::atan2(cross, u.x * v.x + u.y * v.y);
    }
    if (std::fabs(turning - 2.0 * kPi) > 1e-6) return "turns " + std::to_string(turning);
    return {};
}

ClipperLib::Path ToFixed(const std::vector<P>& points) {
    ClipperLib::Path path;
    for (const P& p : points) {
        path.emplace_back(std::llround(p.x * kScale), std::llround(p.y * kScale));
    }
    return path;
}

double PathsArea(const ClipperLib::Paths& paths) {
    double sum = 0.0;
    for (const ClipperLib::Path& path : paths) sum += ClipperLib::Area(path);
    return sum / (kScale * kScale);
}

// The mesh route's stroke: the offsetter with its join and end types, at 1/1000 units.
ClipperLib::Paths OffsetterStroke(const std::vector<P>& points, bool closed,
                                  const StrokeOutlineStyle& style) {
    const ClipperLib::JoinType join = style.join == 1   ? ClipperLib::jtMiter
                                      : style.join == 3 ? ClipperLib::jtSquare
                                                        : ClipperLib::jtRound;
    const ClipperLib::EndType end = closed           ? ClipperLib::etClosedLine
                                    : style.cap == 3 ? ClipperLib::etOpenSquare
                                    : style.cap == 2 ? ClipperLib::etOpenRound
                                                     : ClipperLib::etOpenButt;
    ClipperLib::ClipperOffset offsetter(style.miterLimit, 250.0);
    offsetter.AddPath(ToFixed(points), join, end);
    ClipperLib::Paths out;
    offsetter.Execute(out, style.halfWidth * kScale);
    return out;
}

struct Outline {
    ClipperLib::Paths unionOfPieces;
    size_t pieces = 0;
};

// Emits the stroke, checks every piece and returns their non-zero union.
Outline Pieces(const std::vector<P>& points, bool closed, const StrokeOutlineStyle& style,
               const std::string& where) {
    RingCollector sink;
    StrokeOutline::Emit(points.data(), points.size(), closed, style, sink);
    ClipperLib::Clipper clipper;
    for (size_t i = 0; i < sink.rings.size(); ++i) {
        const std::string fault = RingFault(sink.rings[i]);
        EXPECT_TRUE(fault.empty()) << where << ": piece " << i << ": " << fault;
        clipper.AddPath(ToFixed(sink.rings[i]), ClipperLib::ptSubject, true);
    }
    Outline out;
    out.pieces = sink.rings.size();
    clipper.Execute(ClipperLib::ctUnion, out.unionOfPieces, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    return out;
}

double XorArea(const ClipperLib::Paths& a, const ClipperLib::Paths& b) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    clipper.Execute(ClipperLib::ctXor, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return PathsArea(out);
}

bool Covers(const ClipperLib::Paths& region, P p) {
    const ClipperLib::IntPoint q(static_cast<ClipperLib::cInt>(p.x * kScale),
                                 static_cast<ClipperLib::cInt>(p.y * kScale));
    int winding = 0;
    for (const ClipperLib::Path& path : region) {
        if (ClipperLib::PointInPolygon(q, path) != 0)
            winding += ClipperLib::Orientation(path) ? 1 : -1;
    }
    return winding > 0;
}

}  // namespace

TEST(StrokeOutline, UnionOfPiecesIsTheOffsettersStroke) {
    std::vector<P> zigzag;
    for (int i = 0; i < 12; ++i) zigzag.emplace_back(i % 2 == 0 ? 0.0 : 120.0, 9.0 * i);
    const struct {
        const char* name;
        std::vector<P> points;
    } shapes[] = {
        {"zigzag of sharp turns", zigzag},
        {"square", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
        {"turn straight back", {{0, 0}, {100, 0}, {30, 0}}},
        {"turn almost straight back", {{0, 0}, {100, 0}, {30, 0.5}, {60, 80}}},
        {"collinear points", {{0, 0}, {40, 30}, {80, 60}, {120, 90}}},
        {"repeated points", {{0, 0}, {0, 0}, {60, 0}, {60, 0}, {60, 40}, {0, 40}, {0, 0}}},
        {"obtuse and acute turns", {{0, 0}, {80, 10}, {150, 0}, {60, 60}, {140, 110}}},
    };
    for (const auto& shape : shapes) {
        for (int32_t join : {1, 2, 3}) {
            for (int32_t cap : {1, 2, 3}) {
                for (bool closed : {false, true}) {
                    StrokeOutlineStyle style;
                    style.halfWidth = 7.5;
                    style.join = join;
                    style.cap = cap;
                    style.miterLimit = 4.0;
                    style.tolerance = 0.25;
                    const std::string where = std::string(shape.name) + " join " +
                                              std::to_string(join) + " cap " + std::to_string(cap) +
                                              (closed ? " closed" : " open");
                    const Outline ours = Pieces(shape.points, closed, style, where);
                    const ClipperLib::Paths theirs = OffsetterStroke(shape.points, closed, style);
                    const double area = PathsArea(theirs);
                    const double xorArea = XorArea(ours.unionOfPieces, theirs);
                    ASSERT_GT(area, 100.0) << where;
                    // Straight edges differ only by the offsetter's rounding to 1/1000 (measured
                    // up to 0.23); arcs, divided differently on either side, each lie within
                    // 0.25 of the circle (measured up to 0.16% of the stroke's area).
                    const bool arcs = join == 2 || (cap == 2 && !closed);
                    EXPECT_LT(xorArea, arcs ? 2.0 + 0.002 * area : 0.5)
                        << where << ": stroke area " << area;
                }
            }
        }
    }
}

// One point (or points all equal), open or closed and whatever the cap, is stroked as the
// offsetter strokes it: a disc for a round join, a square of the width for a mitred or square
// one.
TEST(StrokeOutline, SinglePointByJoin) {
    const double h = 5.0;
    const int divisions = StrokeOutline::CircleDivisions(h, 0.25);
    const double polygonDisc = 0.5 * divisions * std::sin(2.0 * kPi / divisions) * h * h;
    const struct {
        int32_t join;
        int32_t cap;
        bool closed;
        double area;
    } cases[] = {{2, 1, false, polygonDisc},
                 {2, 3, true, polygonDisc},
                 {1, 1, false, 4 * h * h},
                 {3, 2, true, 4 * h * h}};
    const std::vector<P> points = {{3, 4}, {3, 4}, {3, 4}};
    for (const auto& c : cases) {
        StrokeOutlineStyle style;
        style.halfWidth = h;
        style.cap = c.cap;
        style.join = c.join;
        const std::string where = "join " + std::to_string(c.join) + " cap " +
                                  std::to_string(c.cap) + (c.closed ? " closed" : "");
        const Outline ours = Pieces(points, c.closed, style, where);
        EXPECT_NEAR(PathsArea(ours.unionOfPieces), c.area, 0.01) << where;
        if (c.join != 2) {
            EXPECT_TRUE(Covers(ours.unionOfPieces, P(3 + 0.98 * h, 4 + 0.98 * h))) << where;
        }
    }
}

// Join 3 cuts a corner square to its bisector at the half-width from the point, as the
// offsetter's square join does; a bevel across the offset edges' ends would stop at h cos 45.
TEST(StrokeOutline, SquareJoinReachesTheHalfWidthAlongTheBisector) {
    StrokeOutlineStyle style;
    style.halfWidth = 10.0;
    style.join = 3;
    const std::vector<P> corner = {{0, 0}, {100, 0}, {100, 100}};
    const Outline ours = Pieces(corner, false, style, "right angle");
    const P outward(std::sqrt(0.5), -std::sqrt(0.5));
    EXPECT_TRUE(Covers(ours.unionOfPieces, P(100, 0) + outward * 9.9));
    EXPECT_FALSE(Covers(ours.unionOfPieces, P(100, 0) + outward * 10.1));
}

// A mitre stands while 1 + cos(a) >= 2 / limit^2 (a the angle between the segments' normals), a
// limit under 2 counting as 2; past that the corner is squared off at the half-width.
TEST(StrokeOutline, MiterLimitSwitchesAtTheOffsettersThreshold) {
    const double h = 10.0;
    const struct {
        double limit;
        double onePlusCos;
        bool mitred;
    } cases[] = {
        {4.0, 0.125 * 1.01, true}, {4.0, 0.125 * 0.99, false},    {1.0, 0.5 * 1.01, true},
        {1.0, 0.5 * 0.99, false},  {3.0, 2.0 / 9.0 * 1.01, true}, {3.0, 2.0 / 9.0 * 0.99, false},
    };
    for (const auto& c : cases) {
        const double angle = std::acos(c.onePlusCos - 1.0);
        const std::vector<P> points = {
            {-100, 0}, {0, 0}, {100 * std::cos(angle), 100 * std::sin(angle)}};
        StrokeOutlineStyle style;
        style.halfWidth = h;
        style.join = 1;
        style.miterLimit = c.limit;
        const std::string where =
            "limit " + std::to_string(c.limit) + " 1 + cos " + std::to_string(c.onePlusCos);
        const Outline ours = Pieces(points, false, style, where);
        // The tip lies along the bisector on the outer side, at h sqrt(2 / (1 + cos)) from the
        // point: just under the limit times h.
        const double tipDistance = h * std::sqrt(2.0 / c.onePlusCos);
        const P outward = P(std::sin(angle), -1.0 - std::cos(angle)) /
                          std::hypot(std::sin(angle), 1.0 + std::cos(angle));
        const P beyondSquare = outward * (0.5 * (h + tipDistance));
        EXPECT_EQ(Covers(ours.unionOfPieces, beyondSquare), c.mitred) << where;
        const ClipperLib::Paths theirs = OffsetterStroke(points, false, style);
        EXPECT_EQ(Covers(theirs, beyondSquare), c.mitred) << where;
        // The offsetter's rounding to 1/1000 along 200 units of edges on each side.
        EXPECT_LT(XorArea(ours.unionOfPieces, theirs), 0.5) << where;
    }
}

TEST(StrokeOutline, CircleDivisionsKeepChordsWithinTheTolerance) {
    EXPECT_EQ(StrokeOutline::CircleDivisions(1.0, 0.25), 8);
    EXPECT_EQ(StrokeOutline::CircleDivisions(0.0, 0.25), 8);
    for (double radius : {5.0, 100.0, 1000.0}) {
        const int n = StrokeOutline::CircleDivisions(radius, 0.125);
        EXPECT_LE(radius * (1.0 - std::cos(kPi / n)), 0.125) << radius;
        EXPECT_GT(radius * (1.0 - std::cos(kPi / (n - 1))), 0.125) << radius;
    }
}
