// Fill geometry of a DrawableShape: per path a triangle fan (shrunk by half the fringe when
// anti-aliased) and an anti-aliasing fringe strip centred on the outline, then one cover quad one
// unit outside the bounds of everything, which the painter draws through the stencil.
#pragma once

#include "Render/Geometry/ShapeCache.h"

namespace Tolvane::Core {

class ShapeFillCache : public ShapeCache {
public:
    using ShapeCache::ShapeCache;
    bool cacheShape(bool force) override;

    // Miter limit of the fill's join classification.
    static constexpr float kFillMiterLimit = 2.4f;
};

}  // namespace Tolvane::Core
