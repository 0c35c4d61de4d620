// The two outer corners of a bevelled join, shared by the shape stroke expanders and the mask
// stroke expander, whose flattened points differ only in the precision of their coordinates.
#pragma once

namespace Tolvane::Core {

struct BevelCorners {
    // Corners (x0, y0) and (x1, y1) at the join point p1, pushed out by w: for an inner bevel along
    // the normals of the incoming (p0) and outgoing (p1) directions, otherwise both at the tip of
    // p1's extrusion vector.
    template <class Point, class Real>
    static void Choose(bool innerBevel, const Point& p0, const Point& p1, float w, Real& x0,
                       Real& y0, Real& x1, Real& y1) {
        if (innerBevel) {
            x0 = p1.x + p0.dy * w;
            y0 = p1.y - p0.dx * w;
            x1 = p1.x + p1.dy * w;
            y1 = p1.y - p1.dx * w;
        } else {
            x0 = x1 = p1.x + p1.dmx * w;
            y0 = y1 = p1.y + p1.dmy * w;
        }
    }
};

}  // namespace Tolvane::Core
