// The vertices of a Polygon in Clipper's integer form: each float coordinate times 100,
// truncated toward zero. Kept beside the float points so offsets and unions need no conversion.
#pragma once

#include "ThirdParty/clipper/clipper.hpp"

namespace Tolvane::Core {

class Polygon;

class PolygonPrivateData {
public:
    // Fixed-point units per pixel.
    static constexpr double kScale = 100.0;

    void addPoint(float x, float y);
    void clear() { mPoints.clear(); }
    const ClipperLib::Path& points() const { return mPoints; }

    // Replaces the polygon's vertices by the Clipper points (each divided by 100).
    static void ConvertToPolygon(const ClipperLib::Path& points, Polygon& polygon);

private:
    ClipperLib::Path mPoints;
};

}  // namespace Tolvane::Core
