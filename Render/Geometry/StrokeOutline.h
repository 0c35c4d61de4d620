// The outline pieces whose union is the stroke of one polyline, handed to a RingSink one closed
// ring at a time: a quad along every segment (half-width to each side), a wedge on the outer side
// of every corner by the join, and a cap at each end of an open polyline. Every piece is wound
// the same way (positive area as x right and y down count it), so that a non-zero fill of all the
// pieces of a shape is their union: overlapping pieces, a stroke crossing itself and strokes over
// one another are covered once. Nothing is held: a piece is made and handed on.
//
// Joins and caps follow the mesh route's offsetting (Clipper's), so that a stroke looks the same
// on either route:
//   - join 1 (miter): the mitre's tip while it lies within the miter limit times the half-width
//     of the point (a limit under 2 counts as 2); past it, the square join below.
//   - join 3 (bevel): the square join: the corner cut square to its bisector at the half-width
//     from the point.
//   - join 2 (round) and any other: an arc round the point, within the tolerance of the circle.
//   - cap 3 (projecting): the end pushed out by the half-width; cap 2 (round): a half disc;
//     any other (butt): nothing beyond the end.
// A closed polyline is joined at every point, its last to its first. A polyline of one point (or
// of points all the same), open or closed, is what the offsetter makes of it whatever the cap: a
// square of the width (sides along x and y) for a mitred or square join, a disc for a round one.
// Repeated points are skipped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Geometry/RingSink.h"

namespace Tolvane::Core {

struct StrokeOutlineStyle {
    double halfWidth = 0.5;
    int32_t join = 1;
    int32_t cap = 1;
    double miterLimit = 4.0;
    // How far an arc's chords may fall inside the circle, in the points' units.
    double tolerance = 0.25;
};

class StrokeOutline {
public:
    StrokeOutline() = delete;

    // Hands every piece of the stroke of the count points (closed or open) to sink. Nothing for
    // a half-width that is not positive and finite, or for points that are not finite.
    static void Emit(const Vec2T<double>* points, size_t count, bool closed,
                     const StrokeOutlineStyle& style, RingSink& sink);
    // Divisions of a whole circle of the radius within the tolerance (at least 8).
    static int CircleDivisions(double radius, double tolerance);
};

}  // namespace Tolvane::Core
