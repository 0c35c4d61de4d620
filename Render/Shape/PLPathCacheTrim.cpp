/*
 * Cuts the stretch between two fractions of a polyline's length out of it. init stores a copy of
 * the polyline and its length table and has to run first; trimPath then has getPosition turn each
 * fraction into a segment and a place within it, and getPointAt interpolate the two cut points,
 * between which it appends the original vertices.
 */
#include "Render/Shape/PLPathCacheTrim.h"

#include <algorithm>

namespace Tolvane::Core {

void PLPathCacheTrim::init(const PLPathCache& polyline) {
    mPolyline = polyline;
    // The measure points at the member, not the argument, so the caller's polyline need not live
    // on.
    mMeasure = std::make_shared<PLPathCacheMeasure>(&mPolyline);
}

void PLPathCacheTrim::init(const std::shared_ptr<PLPathCacheMeasure>& measure) {
    mMeasure = measure;
    if (measure && measure->polyline()) {
        mPolyline = *measure->polyline();
    } else {
        mPolyline = PLPathCache();
    }
}

void PLPathCacheTrim::getPosition(double t, int& index, double& fraction) const {
    const int n = static_cast<int>(mPolyline.points.size());
    const int last = n - 2;
    t = t <= 0.0 ? 0.0 : std::min(t, 1.0);
    index = 0;
    fraction = 0.0;
    if (t == 0.0) return;
    if (t == 1.0) {
        index = n < 2 ? 0 : last;
        fraction = 1.0;
        return;
    }
    if (!mMeasure || mMeasure->segmentLengths().empty()) return;
    const auto& starts = mMeasure->segmentStarts();
    const auto& lengths = mMeasure->segmentLengths();
    const int segments = static_cast<int>(starts.size());
    const double target = t * mMeasure->totalLength();
    // The first guess treats segments as equally long, then walks to the right one. With starts 0
    // and 5 and lengths 5 and 6, t = 0.5 aims at 5.5: k goes from 0 to 1, and the fraction is 0.5
    // / 6 = 0.083.
    int k = n < 2 ? 0 : static_cast<int>(t * last);
    k = std::clamp(k, 0, segments - 1);
    if (starts[k] <= target) {
        while (k < std::min(last, segments - 1) && starts[k + 1] < target) ++k;
    } else if (k > 0) {
        --k;
        while (k > 0 && starts[k] > target) --k;
    }
    index = k;
    // A zero-length segment (coincident points) gives fraction 0, never NaN.
    fraction = lengths[k] > 0.0 ? std::clamp((target - starts[k]) / lengths[k], 0.0, 1.0) : 0.0;
}

Vec2T<double> PLPathCacheTrim::getPointAt(int index, double fraction) const {
    const auto& points = mPolyline.points;
    if (index < 0 || index + 1 >= static_cast<int>(points.size())) return {0.0, 0.0};
    const Vec2T<double>& a = points[index];
    const Vec2T<double>& b = points[index + 1];
    // At the ends the stored point is returned exactly; in between, the result has float
    // precision.
    if (fraction == 0.0) return a;
    if (fraction == 1.0) return b;
    const float f = static_cast<float>(fraction);
    auto lerp = [f](double da, double db) -> double {
        const float fa = static_cast<float>(da);
        const float fb = static_cast<float>(db);
        if (fa == fb) return fa;
        return fa * (1.0f - f) + fb * f;
    };
    return {lerp(a.x, b.x), lerp(a.y, b.y)};
}

void PLPathCacheTrim::trimPath(double a, double b, std::vector<Vec2T<double>>& points,
                               bool& closed) const {
    const auto& source = mPolyline.points;
    if (source.size() < 2 || a == b) {
        closed = false;
        return;
    }
    double lo = std::min(a, b);
    if (lo <= 0.0) lo = 0.0;
    double hi = lo <= b ? b : lo;
    if (hi > 1.0) hi = 1.0;
    if (lo == 0.0 && hi == 1.0) {
        points.insert(points.end(), source.begin(), source.end());
        closed = mPolyline.closed;
        return;
    }
    // A contour that is cut has two loose ends, so it is open even if its source was closed.
    closed = false;
    int i0 = 0;
    int i1 = 0;
    double f0 = 0.0;
    double f1 = 0.0;
    getPosition(lo, i0, f0);
    getPosition(hi, i1, f1);
    points.push_back(getPointAt(i0, f0));
    if (i0 == i1) {
        if (f1 != f0) points.push_back(getPointAt(i0, f1));
        return;
    }
    if (i0 < i1) {
        if (i1 == i0 + 1) {
            // The shared vertex is left out only when both cuts lie on it, as the cut points
            // already supply it.
            if (f0 < 1.0 || f1 > 0.0) points.push_back(source[i1]);
        } else {
            // A start cut at the very end of its segment is already this vertex; adding it would
            // repeat the point. The test on f1 does the same for the end cut.
            if (f0 < 1.0) points.push_back(source[i0 + 1]);
            for (int k = i0 + 2; k < i1; ++k) points.push_back(source[k]);
            if (f1 > 0.0) points.push_back(source[i1]);
        }
    }
    points.push_back(getPointAt(i1, f1));
}

}  // namespace Tolvane::Core
