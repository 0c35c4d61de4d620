/*
 * Fills the length table in one pass at construction, noting each start before adding the segment:
 * (0, 0), (3, 4), (3, 10) give lengths 5 and 6, starts 0 and 5, total 11.
 */
#include "Render/Shape/PLPathCacheMeasure.h"

#include <cmath>

namespace Tolvane::Core {

// The pointer is kept, so the polyline must outlive the measure.
PLPathCacheMeasure::PLPathCacheMeasure(const PLPathCache* polyline) : mPolyline(polyline) {
    if (!polyline || !polyline->sourcePath || polyline->points.size() < 2) return;
    const auto& points = polyline->points;
    mSegmentLengths.reserve(points.size() - 1);
    mSegmentStarts.reserve(points.size() - 1);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double dx = points[i + 1].x - points[i].x;
        const double dy = points[i + 1].y - points[i].y;
        const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        mSegmentStarts.push_back(mTotalLength);
        mSegmentLengths.push_back(length);
        mTotalLength += length;
    }
}

}  // namespace Tolvane::Core
