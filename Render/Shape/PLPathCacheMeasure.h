// The arc-length table of one polyline: its total length, and per segment (point i to i + 1)
// the length and the offset at which it starts. A polyline without a source path, or with fewer
// than two points, measures 0 with empty tables.
#pragma once

#include <vector>

#include "Render/Shape/PLPathCache.h"

namespace Tolvane::Core {

class PLPathCacheMeasure {
public:
    explicit PLPathCacheMeasure(const PLPathCache* polyline);

    const PLPathCache* polyline() const { return mPolyline; }
    double totalLength() const { return mTotalLength; }
    const std::vector<double>& segmentLengths() const { return mSegmentLengths; }
    const std::vector<double>& segmentStarts() const { return mSegmentStarts; }

private:
    const PLPathCache* mPolyline;  // not owned
    double mTotalLength = 0.0;
    std::vector<double> mSegmentLengths;
    std::vector<double> mSegmentStarts;
};

}  // namespace Tolvane::Core
