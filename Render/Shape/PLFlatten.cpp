#include "Render/Shape/PLFlatten.h"

#include <algorithm>
#include <cmath>

#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

PLFlatten::PLFlatten(PLPath* path)
    : mAngleTolerance(static_cast<double>(10.0f * 0.017453292f)),
      mCuspLimit(static_cast<double>(12.0f * 0.017453292f)),
      mCache(std::make_shared<PLPathCache>()),
      mPath(path) {
    mCache->sourcePath = path;
}

void PLFlatten::clear() {
    mBox = RectT<double>();
    mCache->closed = false;
    mCache->points.clear();
}

void PLFlatten::addPoint(const Vec2T<double>& p) {
    auto& points = mCache->points;
    if (!points.empty() && std::fabs(p.x - points.back().x) <= mTolerance &&
        std::fabs(p.y - points.back().y) <= mTolerance) {
        return;
    }
    points.push_back(p);
}

void PLFlatten::flattenPath(PLPath* path, float x) {
    const float quarter = x * 0.25f;
    mTolerance = static_cast<double>(quarter + quarter);
    mSquaredTolerance = mTolerance * mTolerance;
    clear();
    if (!path) return;
    const PLPathData& value = path->pathValue();
    const auto& pts = value.points;
    if (value.commands.empty() || pts.empty()) return;

    addPoint(pts[0].vertex);
    // A malformed value may hold more commands than segments: the surplus is ignored.
    const size_t segments = std::min(value.commands.size(), pts.size() - 1);
    for (size_t i = 0; i < segments; ++i) {
        const PLPathPointData& p = pts[i];
        const PLPathPointData& q = pts[i + 1];
        if (value.commands[i] == PLPathData::kCommandCubic) {
            bezier(p.vertex, p.vertex + p.outTangent, q.vertex + q.inTangent, q.vertex, 0, 0);
        } else {
            addPoint(q.vertex);
        }
    }
    mCache->closed = path->isClosed();
    if (mCache->closed) {
        const PLPathPointData& last = pts.back();
        const PLPathPointData& first = pts.front();
        if (!last.outTangent.isZero() || !first.inTangent.isZero()) {
            bezier(last.vertex, last.vertex + last.outTangent, first.vertex + first.inTangent,
                   first.vertex, 0, 0);
        }
    }
    auto& points = mCache->points;
    if (!points.empty() && std::fabs(points.back().x - points.front().x) <= kCloseDistance &&
        std::fabs(points.back().y - points.front().y) <= kCloseDistance) {
        points.pop_back();
        mCache->closed = true;
    }
    if (path->direction() == kPLPathDirectionReversed) polyReverseS();
}

RectT<double> PLFlatten::box() {
    if (mBox.width > 0 && mBox.height > 0) return mBox;
    const auto& points = mCache->points;
    if (points.size() < 2) return mBox;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const auto& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    mBox = RectT<double>(minX, minY, maxX - minX, maxY - minY);
    return mBox;
}

void PLFlatten::bezier(const Vec2T<double>& p1, const Vec2T<double>& p2, const Vec2T<double>& p3,
                       const Vec2T<double>& p4, int level, int /*type*/) {
    tesselateBezier(p1, p2, p3, p4, level);
}

void PLFlatten::bezier(const Vec2T<double>& p1, const Vec2T<double>& p2, const Vec2T<double>& p3,
                       int level, int /*type*/) {
    tesselateBezier(p1, p2, p3, level);
}

void PLFlatten::tesselateBezier(const Vec2T<double>& p1, const Vec2T<double>& p2,
                                const Vec2T<double>& p3, const Vec2T<double>& p4, int level) {
    if (level > kMaxLevel) return;
    const double dx = p4.x - p1.x;
    const double dy = p4.y - p1.y;
    const double d2 = std::fabs((p2.x - p4.x) * dy - (p2.y - p4.y) * dx);
    const double d3 = std::fabs((p3.x - p4.x) * dy - (p3.y - p4.y) * dx);
    if ((d2 + d3) * (d2 + d3) < mSquaredTolerance * (dx * dx + dy * dy)) {
        addPoint(p4);
        return;
    }
    const Vec2T<double> p12 = (p1 + p2) * 0.5;
    const Vec2T<double> p23 = (p2 + p3) * 0.5;
    const Vec2T<double> p34 = (p3 + p4) * 0.5;
    const Vec2T<double> p123 = (p12 + p23) * 0.5;
    const Vec2T<double> p234 = (p23 + p34) * 0.5;
    const Vec2T<double> mid = (p123 + p234) * 0.5;
    tesselateBezier(p1, p12, p123, mid, level + 1);
    tesselateBezier(mid, p234, p34, p4, level + 1);
}

void PLFlatten::tesselateBezier(const Vec2T<double>& p1, const Vec2T<double>& p2,
                                const Vec2T<double>& p3, int level) {
    if (level > kMaxLevel) return;
    const double dx = p3.x - p1.x;
    const double dy = p3.y - p1.y;
    const double h = (p2.x - p3.x) * dy - dx * (p2.y - p3.y);
    const Vec2T<double> p12 = (p1 + p2) * 0.5;
    const Vec2T<double> p23 = (p2 + p3) * 0.5;
    const Vec2T<double> mid = (p12 + p23) * 0.5;
    if (h * h < mSquaredTolerance * (dx * dx + dy * dy)) {
        addPoint(mid);
        return;
    }
    tesselateBezier(p1, p12, mid, level + 1);
    tesselateBezier(mid, p23, p3, level + 1);
}

double PLFlatten::polyAreaS(size_t first, size_t count) const {
    if (count < 3) return 0.0;
    const auto& p = mCache->points;
    const Vec2T<double>& a = p[first];
    double area = 0.0;
    for (size_t k = 1; k + 1 < count; ++k) {
        const Vec2T<double>& b = p[first + k];
        const Vec2T<double>& c = p[first + k + 1];
        area += (b.y - a.y) * (c.x - a.x) - (b.x - a.x) * (c.y - a.y);
    }
    return area * 0.5;
}

void PLFlatten::polyReverseS() { std::reverse(mCache->points.begin(), mCache->points.end()); }

bool PLFlatten::isConvex(const std::vector<Vec2T<double>>& input) {
    if (input.size() < 4) return true;
    size_t n = input.size();
    if (input.back().equal(input.front(), 1e-6)) --n;
    if (n < 3) return true;
    const double kPi = 3.14159265358979323846;
    auto direction = [&](size_t from, size_t to) {
        return std::atan2(input[to].y - input[from].y, input[to].x - input[from].x);
    };
    double previous = direction(n - 2, n - 1);
    double sum = 0.0;
    int firstSign = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i == 0 ? n - 1 : i - 1;
        if (input[from].equal(input[i], 0.0)) return false;
        const double current = direction(from, i);
        double turn = current - previous;
        while (turn <= -kPi) turn += 2 * kPi;
        while (turn > kPi) turn -= 2 * kPi;
        const int turnSign = (turn > 0) - (turn < 0);
        if (i == 0) {
            if (turnSign == 0) return false;
            firstSign = turnSign;
        } else if (turnSign != firstSign) {
            return false;
        }
        sum += turn;
        previous = current;
    }
    return std::fabs(std::round(sum / (2 * kPi))) == 1.0;
}

}  // namespace Tolvane::Core
