// Takes closed outlines from a shape's (or a mask's) coordinates to the pixels of a coverage box
// and hands their edges to a CoverageRasterizer: each point (x, y) goes through the matrix as
// (x, y, 0, 1) to clip space, its y negated when flipY (as the shape painter's vertex stage does),
// then through the viewport to window pixels (x right, y up from the bottom row, as GL counts
// window rows), less the box's corner. Where the matrix has a perspective or depth of its own,
// every ring is clipped to the near and far planes (-w <= z <= w) in clip space before the divide,
// the parts beyond joined along the plane, as GL clips the triangles of a mesh: a 3D layer turned
// through the eye loses what GL would lose and nothing else. Rings of an affine matrix with no
// depth are divided by nothing and clipped by nothing here (the rasterizer clips to the box).
//
// The projector is a RingSink: a fill's outlines (an open polyline filled as if closed) and a
// stroke's pieces (StrokeOutline) go to it point by point; nothing is held beyond a ring's first
// point and the planes' state.
#pragma once

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/GPU/PixelBox.h"
#include "Render/Geometry/CoverageRasterizer.h"
#include "Render/Geometry/RingSink.h"

namespace Tolvane::Core {

class CoverageProjector : public RingSink {
public:
    // viewport: the bound destination's viewport (its x and y offset included), in window pixels;
    // box: the rasterizer's box in the same pixels.
    CoverageProjector(CoverageRasterizer& raster, const Mat4T<float>& matrix, bool flipY,
                      const PixelBox& viewport, const PixelBox& box);

    void beginRing() override;
    void point(double x, double y) override;
    void closeRing() override;

    // Whether rings are clipped to the near and far planes (the matrix has a perspective or gives
    // points a depth).
    bool clipsDepth() const { return mClipsDepth; }
};

}  // namespace Tolvane::Core
