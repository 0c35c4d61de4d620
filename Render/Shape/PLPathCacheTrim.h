// Cuts one polyline to a range of its arc length: holds a copy of the polyline's fields and its
// measure, locates fractions of the length on segments and writes the points of a sub-range.
#pragma once

#include <memory>
#include <vector>

#include "Render/Shape/PLPathCache.h"
#include "Render/Shape/PLPathCacheMeasure.h"

namespace Tolvane::Core {

class PLPathCacheTrim {
public:
    PLPathCacheTrim() = default;

    // Copies the polyline and measures it.
    void init(const PLPathCache& polyline);
    // Adopts the measure and copies the polyline it measures.
    void init(const std::shared_ptr<PLPathCacheMeasure>& measure);

    // The segment and the fraction along it at fraction t (clamped to 0..1) of the length; a
    // zero-length segment gives fraction 0.
    void getPosition(double t, int& index, double& fraction) const;
    // The point at a fraction of segment index; (0, 0) when index is not a segment.
    Vec2T<double> getPointAt(int index, double fraction) const;
    // Appends the points of the range [a, b] (either order) to points. A sub-range is open; the
    // whole polyline keeps its closed flag.
    void trimPath(double a, double b, std::vector<Vec2T<double>>& points, bool& closed) const;

    const PLPathCache& polyline() const { return mPolyline; }

private:
    PLPathCache mPolyline;
    std::shared_ptr<PLPathCacheMeasure> mMeasure;
};

}  // namespace Tolvane::Core
