// The builders of PLPath for paths made in code: static constructors, arcs and rounded corners,
// and the curve fit of a polyline. All of them go through moveTo, lineTo, cubicTo and closePath.
#include <algorithm>
#include <cmath>

#include "Render/Geometry/Line.h"
#include "Render/Geometry/Path.h"
#include "Render/Geometry/PathCurveFitter.h"
#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

namespace {

// Handle length of a cubic that stands in for a quarter of a circle of radius 1: 4/3 * (sqrt(2) -
// 1).
constexpr double kKappa = 0.5522847771644592;
constexpr float kTwoPiF = 6.2831855f;
constexpr float kHalfPiF = 1.5707964f;

}  // namespace

std::shared_ptr<PLPath> PLPath::line(const Vec2T<double>& a, const Vec2T<double>& b) {
    auto path = std::make_shared<PLPath>();
    path->moveTo(a);
    path->lineTo(b);
    return path;
}

std::shared_ptr<PLPath> PLPath::cubic(const Vec2T<double>& p0, const Vec2T<double>& c1,
                                      const Vec2T<double>& c2, const Vec2T<double>& p3) {
    auto path = std::make_shared<PLPath>();
    path->moveTo(p0);
    path->cubicTo(c1, c2, p3);
    return path;
}

std::shared_ptr<PLPath> PLPath::ellipse(const Vec2T<double>& c, double rx, double ry) {
    auto path = std::make_shared<PLPath>();
    const double kx = rx * kKappa, ky = ry * kKappa;
    path->moveTo({c.x - rx, c.y});
    path->cubicTo({c.x - rx, c.y - ky}, {c.x - kx, c.y - ry}, {c.x, c.y - ry});
    path->cubicTo({c.x + kx, c.y - ry}, {c.x + rx, c.y - ky}, {c.x + rx, c.y});
    path->cubicTo({c.x + rx, c.y + ky}, {c.x + kx, c.y + ry}, {c.x, c.y + ry});
    path->cubicTo({c.x - kx, c.y + ry}, {c.x - rx, c.y + ky}, {c.x - rx, c.y});
    path->closePath();
    return path;
}

std::shared_ptr<PLPath> PLPath::circle(const Vec2T<double>& centre, double r) {
    return ellipse(centre, r, r);
}

std::shared_ptr<PLPath> PLPath::segmentCircle(const Vec2T<double>& centre, double r, int n) {
    n = std::clamp(n, 3, 100);
    const double step = 360.0 / n;
    auto path = std::make_shared<PLPath>();
    const Vec2T<double> first(centre.x, centre.y - r);
    path->moveTo(first);
    // The first vertex is placed already, so n = 4 adds those at 90, 180 and 270 degrees. Each is
    // turned from the first vertex, not from its neighbour, so rounding in the points does not
    // build up.
    for (double angle = step; angle < 360.0; angle += step) {
        Vec2T<double> p = first;
        p.rotateAround(angle, centre);
        path->lineTo(p);
    }
    path->closePath();
    return path;
}

std::shared_ptr<PLPath> PLPath::lineStrip(const std::vector<Vec2T<double>>& points) {
    if (points.empty()) return nullptr;
    auto path = std::make_shared<PLPath>();
    path->moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) path->lineTo(points[i]);
    return path;
}

std::shared_ptr<PLPath> PLPath::smoothLineStrip(const std::vector<Vec2T<double>>& points,
                                                bool closed, float error) {
    if (points.empty()) return nullptr;
    auto path = std::make_shared<PLPath>();
    // Closing comes before any points, so the early return for short strips below carries the flag
    // too.
    if (closed) path->closePath();
    std::vector<Vec2T<float>> kept;
    kept.reserve(points.size());
    auto same = [](const Vec2T<float>& a, const Vec2T<float>& b) {
        return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f;
    };
    for (const auto& p : points) {
        const Vec2T<float> q(static_cast<float>(p.x), static_cast<float>(p.y));
        // The distance is taken from the last kept point, not the previous input: of x = 0,
        // 0.0000008 and 0.0000016 the second is dropped, and the third stays because it is more
        // than 1e-6 from 0.
        if (kept.empty() || !same(kept.back(), q)) kept.push_back(q);
    }
    // A repeated first point would make the fit itself run back to the start and leave the
    // straight closing segment without length.
    if (closed && kept.size() > 1 && same(kept.front(), kept.back())) kept.pop_back();
    if (kept.size() < 2) return path;
    // The fitter's open form; a closed strip closes with a straight segment.
    PathCurveFitter fitter(error);
    std::unique_ptr<Path> fitted = fitter.fit(kept, false);
    bool started = false;
    for (const auto& segment : fitted->segments()) {
        const std::vector<Vec2T<float>>& p = segment->getPoints();
        if (p.size() < 4) continue;
        if (!started) {
            path->moveTo({p[0].x, p[0].y});
            started = true;
        }
        path->cubicTo({p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y});
    }
    return path;
}

float PLPath::DeDistPtSegS(float px, float py, float ax, float ay, float bx, float by) {
    const float sx = bx - ax, sy = by - ay;
    const float qx = px - ax, qy = py - ay;
    const float d = sx * sx + sy * sy;
    // t is where p projects onto the segment, as a fraction of it: (3, 4) against (0, 0)-(10, 0)
    // gives 30 / 100 = 0.3 and a result of 16. When both ends coincide, t is 0 and the distance to
    // a remains.
    float t = qx * sx + qy * sy;
    if (d > 0.0f) t /= d;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = ax + t * sx - px;
    const float dy = ay + t * sy - py;
    return dx * dx + dy * dy;
}

void PLPath::arc(float cx, float cy, float r, float a0, float a1, int dir) {
    // Full turns bring the sweep to the sign dir asks for: from 3 to 1 radians it is -2, which dir
    // 2 makes 4.28. More than a turn is cut to one.
    float sweep = a1 - a0;
    if (dir == 2) {
        if (std::fabs(sweep) >= kTwoPiF) {
            sweep = kTwoPiF;
        } else {
            while (sweep < 0.0f) sweep += kTwoPiF;
        }
    } else {
        if (std::fabs(sweep) >= kTwoPiF) {
            sweep = -kTwoPiF;
        } else {
            while (sweep > 0.0f) sweep -= kTwoPiF;
        }
    }
    // A NaN angle fails the comparisons above and has to stop here, before the cast to int.
    if (!std::isfinite(sweep)) return;
    // One cubic per quarter turn, rounded: 4.28 / 1.57 + 0.5 = 3.2 gives 3, and a small sweep
    // still gets 1.
    const int n = std::clamp(static_cast<int>(std::fabs(sweep) / kHalfPiF + 0.5f), 1, 5);
    // h is half the angle of one piece. For a quarter turn the next line gives 1.3333 * 0.2929 /
    // 0.7071 = 0.5523, the same as kKappa. The tangents below are taken for increasing angles, so
    // dir 1 needs the negative sign.
    const float h = sweep / static_cast<float>(n) / 2.0f;
    float kappa = 1.3333334f * (1.0f - std::cos(h)) / std::sin(h);
    kappa = dir == 1 ? -std::fabs(kappa) : std::fabs(kappa);
    Vec2T<double> prev, prevTangent;
    for (int i = 0; i <= n; ++i) {
        const float angle = a0 + sweep * (static_cast<float>(i) / static_cast<float>(n));
        const Vec2T<double> p(cx + std::cos(angle) * r, cy + std::sin(angle) * r);
        const Vec2T<double> t(-std::sin(angle) * r * kappa, std::cos(angle) * r * kappa);
        if (i == 0) {
            lineTo(p);
        } else {
            cubicTo(prev + prevTangent, p - t, p);
        }
        prev = p;
        prevTangent = t;
    }
}

void PLPath::arcToWithRadius(float x1, float y1, float x2, float y2, float radius) {
    const float x0 = static_cast<float>(mLastPoint.x);
    const float y0 = static_cast<float>(mLastPoint.y);
    auto squared = [](float dx, float dy) { return dx * dx + dy * dy; };
    if (squared(x0 - x1, y0 - y1) < 1e-12f || squared(x1 - x2, y1 - y2) < 1e-12f ||
        DeDistPtSegS(x1, y1, x0, y0, x2, y2) < 1e-12f || radius < 1e-6f) {
        lineTo({x1, y1});
        return;
    }
    float d0x = x0 - x1, d0y = y0 - y1;
    float d1x = x2 - x1, d1y = y2 - y1;
    const float l0 = std::sqrt(squared(d0x, d0y));
    const float l1 = std::sqrt(squared(d1x, d1y));
    if (l0 > 1e-6f) {
        d0x /= l0;
        d0y /= l0;
    }
    if (l1 > 1e-6f) {
        d1x /= l1;
        d1y /= l1;
    }
    const float a = std::acos(std::clamp(d0x * d1x + d0y * d1y, -1.0f, 1.0f));
    // Distance from the corner to where the arc touches each side: a right angle with radius 5
    // gives 5 / tan(45 degrees) = 5.
    const float d = radius / std::tan(a / 2.0f);
    // The negated test also catches NaN. Sides that nearly fold back on each other make the angle
    // tiny and d huge, and keep a sharp corner.
    if (!(d <= 10000.0f)) {
        lineTo({x1, y1});
        return;
    }
    // The sign tells on which side the centre lies and so which way to sweep. From (0, 0) by (10,
    // 0) to (10, 10) with radius 5 it is positive: the centre is (5, 5), and the arc runs from (5,
    // 0) to (10, 5).
    if (d0y * d1x - d0x * d1y > 0.0f) {
        arc(x1 + d0x * d + d0y * radius, y1 + d0y * d - d0x * radius, radius, std::atan2(d0x, -d0y),
            std::atan2(-d1x, d1y), 2);
    } else {
        arc(x1 + d0x * d - d0y * radius, y1 + d0y * d + d0x * radius, radius, std::atan2(-d0x, d0y),
            std::atan2(d1x, -d1y), 1);
    }
}

void PLPath::arcQuadTo(const Vec2T<double>& corner, const Vec2T<double>& end) {
    Vec2T<double> start;
    if (PLPathData* data = defaultPathData(); data != nullptr && !data->points.empty())
        start = data->points.back().vertex;
    // With start (0, 0), corner (10, 0) and end (10, 10) the handles are (5.52, 0) and (10, 4.48),
    // close to a quarter circle.
    cubicTo(start + (corner - start) * kKappa, end + (corner - end) * kKappa, end);
}

}  // namespace Tolvane::Core
