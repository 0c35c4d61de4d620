/*
 * Converts between a polygon's float points and the integer points Clipper works on, in both
 * directions.
 */
#include "Render/Geometry/PolygonPrivateData.h"

#include "Render/Geometry/ClipperCoordinates.h"
#include "Render/Geometry/Polygon.h"

namespace Tolvane::Core {

void PolygonPrivateData::addPoint(float x, float y) {
    ClipperLib::IntPoint p;
    // Out-of-range coordinates are clamped so that Clipper never sees them.
    ToClipperCoordinate(x, kScale, p.X);
    ToClipperCoordinate(y, kScale, p.Y);
    mPoints.push_back(p);
}

// Refilling through addPoint also rebuilds the polygon's own integer list; a Clipper value of 150
// becomes 1.5.
void PolygonPrivateData::ConvertToPolygon(const ClipperLib::Path& points, Polygon& polygon) {
    polygon.clear();
    for (const auto& p : points) {
        polygon.addPoint(static_cast<float>(static_cast<double>(p.X) / kScale),
                         static_cast<float>(static_cast<double>(p.Y) / kScale));
    }
}

}  // namespace Tolvane::Core
