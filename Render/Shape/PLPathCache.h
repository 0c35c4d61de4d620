// One flattened contour of a shape-layer path: the polyline in the path's coordinates (a closed
// ring does not repeat its first point), whether it is closed, and the path it was made from.
// Held by shared pointer; a path hands every frame a fresh copy so that effectors may edit it.
#pragma once

#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class PLPath;

struct PLPathCache {
    PLPath* sourcePath = nullptr;  // not owned
    AffineT<double> transform;
    bool closed = false;
    std::vector<Vec2T<double>> points;
};

}  // namespace Tolvane::Core
