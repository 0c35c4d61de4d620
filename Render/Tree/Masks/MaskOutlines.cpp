#include "Render/Tree/Masks/MaskOutlines.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

namespace {

// Fixed point of the outlines: 1/1000 pixel, as the mesher clips them.
constexpr double kFixed = 1000.0;

// The squared distance from (x, y) to the segment a..b.
double segmentDistance2(double x, double y, const ClipperLib::IntPoint& a,
                        const ClipperLib::IntPoint& b) {
    const double ax = static_cast<double>(a.X), ay = static_cast<double>(a.Y);
    const double dx = static_cast<double>(b.X) - ax, dy = static_cast<double>(b.Y) - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = ax + t * dx - x, ey = ay + t * dy - y;
    return ex * ex + ey * ey;
}

}  // namespace

ClipperLib::Path& MaskOutlines::add(const Step& step) {
    if (mCount == mSteps.size()) {
        mSteps.emplace_back();
        mOutlines.emplace_back();
    }
    mSteps[mCount] = step;
    ClipperLib::Path& outline = mOutlines[mCount++];
    outline.clear();
    return outline;
}

bool MaskOutlines::stepCovers(size_t i, double x, double y, bool nonZero) const {
    const Step& step = mSteps[i];
    const ClipperLib::Path& outline = mOutlines[i];
    if (outline.size() < 3) return step.inverted;
    // The winding number round (x, y) and the distance to the outline.
    int winding = 0;
    double nearest2 = -1.0;
    for (size_t k = 0, j = outline.size() - 1; k < outline.size(); j = k++) {
        const ClipperLib::IntPoint& a = outline[j];
        const ClipperLib::IntPoint& b = outline[k];
        const double ay = static_cast<double>(a.Y), by = static_cast<double>(b.Y);
        if ((ay <= y) != (by <= y)) {
            const double cross = (static_cast<double>(b.X) - static_cast<double>(a.X)) * (y - ay) -
                                 (x - static_cast<double>(a.X)) * (by - ay);
            // An upward edge with the point on its left, or a downward one with it on its right.
            if (by > ay && cross > 0.0) ++winding;
            if (by < ay && cross < 0.0) --winding;
        }
        const double d2 = segmentDistance2(x, y, a, b);
        if (nearest2 < 0.0 || d2 < nearest2) nearest2 = d2;
    }
    const double nearest = std::sqrt(nearest2);
    bool inside = nonZero ? winding != 0 : (winding & 1) != 0;
    // Grown or shrunk, the edge lies reach from the outline; on it the point counts as inside.
    const double reach = std::fabs(static_cast<double>(step.expansion)) * kFixed;
    if (step.expansion == 0.0f) {
        if (nearest < 1.0) return true;  // on the outline (within its fixed point)
    } else if (step.closedLine) {
        inside = step.expansion > 0.0f && nearest <= reach;
    } else if (step.expansion > 0.0f) {
        inside = inside || nearest <= reach;
    } else {
        inside = inside && nearest >= reach;
    }
    return inside != step.inverted;
}

bool MaskOutlines::contains(const Vec2T<float>& point, bool nonZero) const {
    const double x = static_cast<double>(point.x) * kFixed;
    const double y = static_cast<double>(point.y) * kFixed;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    bool covered = false;
    for (size_t i = 0; i < mCount; ++i) {
        const bool b = stepCovers(i, x, y, nonZero);
        switch (mSteps[i].op) {
            case CoverageCombine::kReplace:
                covered = b;
                break;
            case CoverageCombine::kUnion:
                covered = covered || b;
                break;
            case CoverageCombine::kDifference:
                covered = covered && !b;
                break;
            case CoverageCombine::kIntersection:
                covered = covered && b;
                break;
            case CoverageCombine::kXor:
                covered = covered != b;
                break;
        }
    }
    return covered;
}

}  // namespace Tolvane::Core
