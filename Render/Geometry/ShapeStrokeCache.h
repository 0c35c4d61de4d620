// Stroke geometry of a DrawableShape: one triangle strip per path, with the drawing's joins
// (round, bevel, miter) and, for open paths, caps (round, square, butt). The width is clamped to
// 0..200 and never narrower than the anti-aliasing fringe.
#pragma once

#include "Render/Geometry/ShapeCache.h"

namespace Tolvane::Core {

class ShapeStrokeCache : public ShapeCache {
public:
    using ShapeCache::ShapeCache;
    bool cacheShape(bool force) override;

    static constexpr float kMaxStrokeWidth = 200.0f;

    // Arc divisions of a round join or cap of radius r within tolerance tol.
    static int hvCurveDivsS(float r, float arc, float tol);

private:
    int32_t roundJoin(int32_t index, const PathFlattenPoint& p0, const PathFlattenPoint& p1,
                      float lw, float rw, float lu, float ru, int ncap);
    int32_t startCap(int32_t index, const PathFlattenPoint& p, float dx, float dy, float hw,
                     float fringe, int cap, int ncap);
    int32_t endCap(int32_t index, const PathFlattenPoint& p, float dx, float dy, float hw,
                   float fringe, int cap, int ncap);
};

}  // namespace Tolvane::Core
