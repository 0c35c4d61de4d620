#include "Render/Geometry/CoverageProjector.h"

#include <cmath>

namespace Tolvane::Core {

namespace {

// How far p lies inside the stage's plane (negative: beyond it): the near plane z >= -w, then
// the far plane z <= w.
inline double Inside(int stage, double z, double w) { return stage == 0 ? z + w : w - z; }

}  // namespace

CoverageProjector::CoverageProjector(CoverageRasterizer& raster, const Mat4T<float>& matrix,
                                     bool flipY, const PixelBox& viewport, const PixelBox& box)
    : mRaster(raster) {
    // Row i of clip = M (x, y, 0, 1): column 0 times x, column 1 times y, plus column 3; column 2
    // meets the zero z.
    for (int i = 0; i < 4; ++i) {
        mClip[i][0] = matrix.at(i, 0);
        mClip[i][1] = matrix.at(i, 1);
        mClip[i][2] = matrix.at(i, 3);
    }
    if (flipY) {
        for (double& v : mClip[1]) v = -v;
    }
    mScaleX = 0.5 * viewport.width;
    mScaleY = 0.5 * viewport.height;
    mOffsetX = static_cast<double>(viewport.x) - box.x + mScaleX;
    mOffsetY = static_cast<double>(viewport.y) - box.y + mScaleY;
    // Every point has the same w > 0 and the same z within [-w, w] when w and z do not depend on
    // x or y: no plane cuts anything and the divide is one scale, folded into an affine map.
    const double w = mClip[3][2], z = mClip[2][2];
    mClipsDepth = !(mClip[3][0] == 0.0 && mClip[3][1] == 0.0 && mClip[2][0] == 0.0 &&
                    mClip[2][1] == 0.0 && w > 0.0 && std::fabs(z) <= w);
    if (!mClipsDepth) {
        mAffine[0][0] = mClip[0][0] / w * mScaleX;
        mAffine[0][1] = mClip[0][1] / w * mScaleX;
        mAffine[0][2] = mClip[0][2] / w * mScaleX + mOffsetX;
        mAffine[1][0] = mClip[1][0] / w * mScaleY;
        mAffine[1][1] = mClip[1][1] / w * mScaleY;
        mAffine[1][2] = mClip[1][2] / w * mScaleY + mOffsetY;
    }
}

void CoverageProjector::beginRing() {
    // A ring left open is closed first, so that every edge handed on belongs to a closed ring
    // (an open one would leave its winding across the rest of its rows).
    closeRing();
}

void CoverageProjector::point(double x, double y) {
    // A point that lands off any finite position is left out: the ring goes from the point
    // before it to the one after and stays closed (an edge the rasterizer refused would leave
    // its winding across the rest of its rows).
    if (!mClipsDepth) {
        const double px = mAffine[0][0] * x + mAffine[0][1] * y + mAffine[0][2];
        const double py = mAffine[1][0] * x + mAffine[1][1] * y + mAffine[1][2];
        if (std::isfinite(px) && std::isfinite(py)) emit(px, py);
        return;
    }
    ClipPoint p;
    p.x = mClip[0][0] * x + mClip[0][1] * y + mClip[0][2];
    p.y = mClip[1][0] * x + mClip[1][1] * y + mClip[1][2];
    p.z = mClip[2][0] * x + mClip[2][1] * y + mClip[2][2];
    p.w = mClip[3][0] * x + mClip[3][1] * y + mClip[3][2];
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w)) {
        clipPoint(0, p);
    }
}

void CoverageProjector::closeRing() {
    if (mClipsDepth) {
        closeStage(0);
    } else if (mCount >= 2) {
        mRaster.addEdge(mPrevX, mPrevY, mFirstX, mFirstY);
    }
    mCount = 0;
}

void CoverageProjector::clipPoint(int stage, const ClipPoint& p) {
    if (stage == kPlanes) {
        project(p);
        return;
    }
    PlaneStage& s = mStages[stage];
    const double d = Inside(stage, p.z, p.w);
    if (!s.started) {
        s.started = true;
        s.first = p;
        s.firstDistance = d;
    } else if ((s.prevDistance < 0.0) != (d < 0.0)) {
        // The edge crosses the plane: the point where it does goes on, whether the edge leaves
        // (the ring then runs along the plane to where it comes back) or comes back.
        const double t = s.prevDistance / (s.prevDistance - d);
        const ClipPoint& a = s.prev;
        clipPoint(stage + 1, ClipPoint{a.x + t * (p.x - a.x), a.y + t * (p.y - a.y),
                                       a.z + t * (p.z - a.z), a.w + t * (p.w - a.w)});
    }
    if (d >= 0.0) clipPoint(stage + 1, p);
    s.prev = p;
    s.prevDistance = d;
}

void CoverageProjector::closeStage(int stage) {
    if (stage == kPlanes) {
        if (mCount >= 2) mRaster.addEdge(mPrevX, mPrevY, mFirstX, mFirstY);
        mCount = 0;
        return;
    }
    PlaneStage& s = mStages[stage];
    if (s.started) {
        // The closing edge, from the last point back to the first, may cross the plane too.
        if ((s.prevDistance < 0.0) != (s.firstDistance < 0.0)) {
            const double t = s.prevDistance / (s.prevDistance - s.firstDistance);
            const ClipPoint& a = s.prev;
            const ClipPoint& b = s.first;
            clipPoint(stage + 1, ClipPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y),
                                           a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)});
        }
        s.started = false;
    }
    closeStage(stage + 1);
}

void CoverageProjector::project(const ClipPoint& p) {
    // Inside both planes w >= |z| >= 0; w is 0 only where the near plane meets the eye (a
    // degenerate matrix), a point with no position: it is left out as a point off any finite
    // position is.
    if (!(p.w > 0.0)) return;
    const double x = mOffsetX + p.x / p.w * mScaleX;
    const double y = mOffsetY + p.y / p.w * mScaleY;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    emit(x, y);
}

void CoverageProjector::emit(double x, double y) {
    if (mCount == 0) {
        mFirstX = x;
        mFirstY = y;
    } else {
        mRaster.addEdge(mPrevX, mPrevY, x, y);
    }
    mPrevX = x;
    mPrevY = y;
    ++mCount;
}

}  // namespace Tolvane::Core
