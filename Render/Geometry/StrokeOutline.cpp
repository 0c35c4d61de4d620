#include "Render/Geometry/StrokeOutline.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

namespace {

using P = Vec2T<double>;

constexpr double kPi = 3.141592653589793;
constexpr int kMinCircleDivisions = 8;
// Bounds the chords of one circle when the tolerance is tiny against the radius: 16384 chords
// keep a circle of radius 10^7 within 0.2 of its arc.
constexpr int kMaxCircleDivisions = 1 << 14;

inline double Cross(const P& a, const P& b) { return a.x * b.y - a.y * b.x; }
inline double Dot(const P& a, const P& b) { return a.x * b.x + a.y * b.y; }
// The side of a direction that counts as the right one here: with x right and y up, (1, 0) has
// (0, -1). A quad a + n h, b + n h, b - n h, a - n h along it then has a positive area.
inline P Normal(const P& d) { return P(d.y, -d.x); }
// a turned by the angle whose cosine and sine are c and s, counterclockwise with y up.
inline P Rotate(const P& a, double c, double s) { return P(a.x * c - a.y * s, a.x * s + a.y * c); }

// Makes the pieces of one stroke and hands them to the sink; holds nothing but the style's
// derived numbers.
class PieceWriter {
public:
    PieceWriter(const StrokeOutlineStyle& style, RingSink& sink)
        : mH(style.halfWidth),
          mJoin(style.join),
          mCap(style.cap),
          mDivisions(StrokeOutline::CircleDivisions(style.halfWidth, style.tolerance)),
          mSink(sink) {
        // A limit that is not finite counts as 4, as the mesh route takes it; under 2 as 2. The
        // mitre's tip lies at h / cos(a / 2) from the point (a the angle between the normals),
        // within limit * h while 1 + cos(a) >= 2 / limit^2.
        double limit = std::isfinite(style.miterLimit) ? style.miterLimit : 4.0;
        limit = std::max(limit, 2.0);
        mMiterFloor = 2.0 / (limit * limit);
    }

    void quad(const P& a, const P& b, const P& d) {
        const P n = Normal(d) * mH;
        mSink.beginRing();
        put(a + n);
        put(b + n);
        put(b - n);
        put(a - n);
        mSink.closeRing();
    }

    // The wedge at p on the outer side of the turn from direction d0 to d1 (unit vectors).
    void join(const P& p, const P& d0, const P& d1) {
        const double cross = Cross(d0, d1);
        const double dot = Dot(d0, d1);
        // Straight on: the quads meet edge to edge.
        if (dot > 0.0 && std::fabs(cross) <= 1e-12) return;
        // The outer side is the right one on a left turn (cross > 0, both with y up). A turn
        // straight back (cross 0, dot -1) takes the right side: a cap-like piece over the end.
        const bool left = cross >= 0.0;
        const P m0 = left ? Normal(d0) : -Normal(d0);
        const P m1 = left ? Normal(d1) : -Normal(d1);
        // The angle between the normals, in [0, pi].
        const double theta = std::atan2(std::fabs(cross), dot);
        if (mJoin == 1 && 1.0 + dot >= mMiterFloor && 1.0 + dot > 0.0) {
            const P tip = p + (m0 + m1) * (mH / (1.0 + dot));
            const P a0 = p + m0 * mH;
            const P a1 = p + m1 * mH;
            mSink.beginRing();
            put(p);
            put(left ? a0 : a1);
            put(tip);
            put(left ? a1 : a0);
            mSink.closeRing();
        } else if (mJoin == 1 || mJoin == 3) {
            // Cut square to the bisector at h from p: each offset edge runs on past its end by
            // h tan(theta / 4) to the cut.
            const double t = mH * std::tan(theta * 0.25);
            const P a0 = p + m0 * mH;
            const P a1 = p + m1 * mH;
            const P c0 = a0 + d0 * t;
            const P c1 = a1 - d1 * t;
            mSink.beginRing();
            put(p);
            if (left) {
                put(a0);
                put(c0);
                put(c1);
                put(a1);
            } else {
                put(a1);
                put(c1);
                put(c0);
                put(a0);
            }
            mSink.closeRing();
        } else {
            // Counterclockwise from m0 to m1 on a left turn, from m1 to m0 on a right one.
            mSink.beginRing();
            put(p);
            arc(p, left ? m0 : m1, left ? m1 : m0, theta);
            mSink.closeRing();
        }
    }

    // The cap at the end p of a polyline whose last direction, pointing out of the end, is d.
    void cap(const P& p, const P& d) {
        const P n = Normal(d) * mH;
        if (mCap == 3) {
            const P out = d * mH;
            mSink.beginRing();
            put(p + n);
            put(p + n + out);
            put(p - n + out);
            put(p - n);
            mSink.closeRing();
        } else if (mCap == 2) {
            mSink.beginRing();
            arc(p, Normal(d), -Normal(d), kPi);
            mSink.closeRing();
        }
    }

    // The stroke of a single point, as the mesh route's offsetter makes it whatever the cap and
    // whether closed: a square with sides along x and y for a mitred or square join, a disc for
    // a round one.
    void dot(const P& p) {
        if (mJoin == 1 || mJoin == 3) {
            mSink.beginRing();
            put(P(p.x - mH, p.y - mH));
            put(P(p.x + mH, p.y - mH));
            put(P(p.x + mH, p.y + mH));
            put(P(p.x - mH, p.y + mH));
            mSink.closeRing();
        } else {
            const double step = 2.0 * kPi / mDivisions;
            const double c = std::cos(step);
            const double s = std::sin(step);
            P u(1.0, 0.0);
            mSink.beginRing();
            for (int i = 0; i < mDivisions; ++i) {
                put(p + u * mH);
                u = Rotate(u, c, s);
            }
            mSink.closeRing();
        }
    }

private:
    void put(const P& q) { mSink.point(q.x, q.y); }

    // The points of the arc round p of radius h from the unit vector u0 counterclockwise by
    // angle to u1, in chords no longer than one of the circle's divisions.
    void arc(const P& p, const P& u0, const P& u1, double angle) {
        const int steps =
            std::max(1, static_cast<int>(std::ceil(angle * mDivisions / (2.0 * kPi) - 1e-9)));
        const double c = std::cos(angle / steps);
        const double s = std::sin(angle / steps);
        P u = u0;
        put(p + u * mH);
        for (int i = 1; i < steps; ++i) {
            u = Rotate(u, c, s);
            put(p + u * mH);
        }
        put(p + u1 * mH);
    }

    double mH;
    int32_t mJoin;
    int32_t mCap;
    int mDivisions;
    double mMiterFloor = 0.5;
    RingSink& mSink;
};

inline bool Same(const P& a, const P& b) { return a.x == b.x && a.y == b.y; }

inline P Direction(const P& a, const P& b) {
    const P d = b - a;
    return d / std::hypot(d.x, d.y);
}

}  // namespace

int StrokeOutline::CircleDivisions(double radius, double tolerance) {
    // A chord of a circle of radius r spanning the angle a falls r (1 - cos(a / 2)) inside it.
    if (!(radius > 0.0) || !(tolerance < radius)) return kMinCircleDivisions;
    if (!(tolerance > 0.0)) return kMaxCircleDivisions;
    const double divisions = std::ceil(kPi / std::acos(1.0 - tolerance / radius));
    if (!(divisions < kMaxCircleDivisions)) return kMaxCircleDivisions;
    return std::max(kMinCircleDivisions, static_cast<int>(divisions));
}

void StrokeOutline::Emit(const Vec2T<double>* points, size_t count, bool closed,
                         const StrokeOutlineStyle& style, RingSink& sink) {
    const double h = style.halfWidth;
    if (points == nullptr || count == 0 || !std::isfinite(h) || !(h > 0.0)) return;
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
    }
    // A closed polyline's points that repeat its first at the end add nothing.
    size_t end = count;
    if (closed) {
        while (end > 1 && Same(points[end - 1], points[0])) --end;
    }
    size_t second = 1;
    while (second < end && Same(points[second], points[0])) ++second;
    PieceWriter writer(style, sink);
    if (second == end) {
        writer.dot(points[0]);
        return;
    }

    P a = points[0];
    P first = Direction(a, points[second]);
    P last = first;
    if (!closed) writer.cap(a, -first);
    for (size_t i = second; i < end; ++i) {
        const P& b = points[i];
        if (Same(a, b)) continue;
        const P d = Direction(a, b);
        if (i != second) writer.join(a, last, d);
        writer.quad(a, b, d);
        last = d;
        a = b;
    }
    if (closed) {
        // a is the last point, which differs from the first.
        const P d = Direction(a, points[0]);
        writer.join(a, last, d);
        writer.quad(a, points[0], d);
        writer.join(points[0], d, first);
    } else {
        writer.cap(a, last);
    }
}

}  // namespace Tolvane::Core
