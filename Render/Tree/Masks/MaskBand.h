// The band of every point within a distance of a closed outline, as one triangle strip of
// (x, y, u, v) vertices for the coverage canvas's band passes: a quad along every edge, u 0 on
// one side and 1 on the other, and a sector round every corner's outer side, u 0.5 at the corner
// and 0 on its rim, so that 1 - |2u - 1| falls from 1 on the outline to 0 at the distance
// everywhere (round joins). Where pieces overlap the canvas keeps the largest coverage, which is
// the nearest edge's. Its rims are polygons within the tolerance of the circle. The stencil
// route's fringes and the bands of grown and shrunk masks are such bands.
#pragma once

#include <vector>

#include <polyclipping/clipper.hpp>

#include "Render/Shape/PLVertex.h"

namespace Tolvane::Core {

class MaskBand {
public:
    MaskBand() = delete;

    // Appends the band of the ring (fixed point of fixedScale units a pixel) of the half-width,
    // in pixels, to out as one strip; nothing for a ring of fewer than two distinct points or a
    // half-width that is not positive.
    static void Append(const ClipperLib::Path& ring, double fixedScale, double halfWidth,
                       double tolerance, std::vector<PLVertexAnti>& out);
};

}  // namespace Tolvane::Core
