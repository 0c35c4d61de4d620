// Takes closed outlines from a shape's (or a mask's) coordinates to the pixels of a coverage box
// and hands their edges to a CoverageRasterizer: each point (x, y) goes through the matrix as
// (x, y, 0, 1) to clip space, its y negated when flipY (as the shape painter's vertex stage does),
// then through the viewport to window pixels (x right, y up from the bottom row, as GL counts
// window rows), less the box's corner. Where the matrix has a perspective or depth of its own,
// every ring is clipped to the near and far planes (-w <= z <= w) in clip space before the divide,
// the parts beyond joined along the plane, as GL clips the triangles of a mesh: a 3D layer turned
// through the eye loses what GL would lose and nothing else. Where w and z are the same for every
// point (w > 0 and |z| <= w: an affine matrix, whatever its depth) no plane can cut, and points
// are mapped by one affine map with no divide and no clipping here (the rasterizer clips to the
// box). A point that lands off any finite position is left out, the ring going on from the point
// before it, so that every ring handed on stays closed.
//
// The projector is a RingSink: a fill's outlines (an open polyline filled as if closed) and a
// stroke's pieces (StrokeOutline) go to it point by point; nothing is held beyond a ring's first
// point and the planes' state.
#pragma once

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/GPU/CoverageRasterizer.h"
#include "Render/GPU/PixelBox.h"
#include "Render/Geometry/RingSink.h"

namespace Tolvane::Core {

class CoverageProjector : public RingSink {
public:
    // viewport: the bound destination's viewport (its x and y offset included), in window pixels;
    // box: the rasterizer's box in the same pixels.
    CoverageProjector(CoverageRasterizer& raster, const Mat4T<float>& matrix, bool flipY,
                      const PixelBox& viewport, const PixelBox& box);

    // A ring left open (no closeRing) is closed first.
    void beginRing() override;
    void point(double x, double y) override;
    void closeRing() override;

    // Whether rings are clipped to the near and far planes: w or z of (x, y, 0, 1) depends on x
    // or y (a perspective, a turn out of the plane), or every point lies beyond a plane.
    bool clipsDepth() const { return mClipsDepth; }

private:
    struct ClipPoint {
        double x, y, z, w;
    };
    // One plane of the clip, streaming: the ring's first point and the last one seen (each with
    // its distance inside the plane), so that the edge from the last back to the first is cut
    // when the ring closes.
    struct PlaneStage {
        ClipPoint first;
        ClipPoint prev;
        double firstDistance = 0.0;
        double prevDistance = 0.0;
        bool started = false;
    };
    static constexpr int kPlanes = 2;

    // Hands a clip-space point to the plane stage (kPlanes: past the last plane, to project).
    void clipPoint(int stage, const ClipPoint& p);
    // Closes the ring at the stage and every stage after it.
    void closeStage(int stage);
    // Divides a point inside both planes by its w and maps it to the box.
    void project(const ClipPoint& p);
    // A point of the ring in the box's pixels: an edge from the one before.
    void emit(double x, double y);

    CoverageRasterizer& mRaster;
    // Clip x, y (negated when flipY), z and w of (x, y, 0, 1): each a x + b y + c.
    double mClip[4][3];
    // The box's pixels of a point of normalised device coordinates (nx, ny): (mOffsetX + nx
    // mScaleX, mOffsetY + ny mScaleY).
    double mScaleX = 0.0, mOffsetX = 0.0, mScaleY = 0.0, mOffsetY = 0.0;
    // Without depth clipping: the box's pixels of (x, y) directly, each a x + b y + c.
    double mAffine[2][3];
    bool mClipsDepth = false;
    PlaneStage mStages[kPlanes];
    // The ring as handed to the rasterizer: its first point, the last one and how many.
    double mFirstX = 0.0, mFirstY = 0.0, mPrevX = 0.0, mPrevY = 0.0;
    int mCount = 0;
};

}  // namespace Tolvane::Core
