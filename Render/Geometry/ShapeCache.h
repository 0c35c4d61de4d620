// Base of the two geometry caches of a DrawableShape: flattens the drawing's content shape,
// computes per-point directions and join types, and writes vertices into its own range of the
// drawing's shared vertex buffer. ShapeFillCache writes a triangle fan per path, an
// anti-aliasing fringe strip per path and a cover quad; ShapeStrokeCache one strip per path
// with joins and caps.
//
// A cache rebuilds only when asked with force (the drawing asks whenever it is dirty) or when the
// vertex list is empty; each rebuild moves its range to the end of the shared list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Foundation/Math/Range.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Geometry/FlattenShape.h"
#include "Render/Geometry/ShapeBufferVertex.h"

namespace Tolvane::Core {

class DrawableShape;
class Shape;

class ShapeCache {
public:
    explicit ShapeCache(DrawableShape* drawing);
    virtual ~ShapeCache();

    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    // Rebuilds when forced or when the vertex list is empty; returns whether it rebuilt.
    virtual bool cacheShape(bool force);

    std::vector<ShapeBufferVertex>& getCachedVertices();
    // The vertex bounds of the last rebuild, else the content shape's box.
    RectT<float> getCachedBounds();
    std::vector<PathFlattenPoint>& getCachedPoints() { return mFlatten->getPoints(); }
    std::vector<PathCache>& getCachedPaths() { return mFlatten->getPaths(); }
    const Range& range() const { return mRange; }
    float fringeWidth() const { return mFringeWidth; }
    float strokeWidth() const { return mStrokeWidth; }

    // The fringe width in shape units before the drawing's inverse scale.
    static constexpr float mInitFringeWidth = 1.0f;

protected:
    void calculateCachedPathLengths();
    void calculateJoins(float w, int lineJoin, float miterLimit);
    int32_t bevelJoins(int32_t index, const PathFlattenPoint& p0, const PathFlattenPoint& p1,
                       float lw, float rw, float lu, float ru);
    // Writes vertex index (relative to the range) and returns the next index; writes past the
    // range are dropped (the counts allocated are upper bounds).
    int32_t put(int32_t index, float x, float y, float u, float v);
    const ShapeBufferVertex* vertexAt(int32_t index) const;
    // Flattens the shape afresh and gives up the old range.
    void reflatten(Shape* shape);
    void updateBounds(int32_t first, int32_t count, bool reset);

    Shape* mShape = nullptr;
    DrawableShape* mDrawableShape;
    float mFringeWidth = 0.0f;
    float mStrokeWidth = 0.0f;
    std::unique_ptr<FlattenShape> mFlatten;
    Range mRange;
    RectT<float> mBounds;
};

}  // namespace Tolvane::Core
