// A vector outline made of several paths: the outline of a compatible-mode mask, and the input
// of the stencil vector canvas. Offers drawing-style builders (rectangles, rounded rectangles,
// ellipses, arcs, regular polygons, polylines) and whole-outline operations (transform, split by
// length, bounding box and length), and reads the mask outline JSON of templates:
//   [{"hole": bool, "open": bool, "lines": [[[x, y], [x, y]] or [[x, y] x 4], ...]}, ...]
//
// Coordinates are single-precision layer pixels, y downwards. The shape owns its paths; the
// current path (the one lineTo and friends extend) is also in the list.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <rapidjson/fwd.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/CacheableObject.h"
#include "Render/Geometry/Path.h"

namespace Tolvane::Core {

// The corners roundRect rounds.
enum RoundRectType : int32_t {
    kRoundRectTopLeft = 1,      // (x, y)
    kRoundRectTopRight = 2,     // (x + w, y)
    kRoundRectBottomLeft = 4,   // (x, y + h)
    kRoundRectBottomRight = 8,  // (x + w, y + h)
    kRoundRectAll = 15,
};

class Shape : public CacheableObject {
public:
    using SplitResult = std::pair<std::unique_ptr<Shape>, std::unique_ptr<Shape>>;

    Shape();
    Shape(const Shape& other);
    Shape& operator=(const Shape& other);
    ~Shape() override;

    static std::unique_ptr<Shape> create();
    // Paths duplicated; the last becomes current only when this shape has a current path.
    std::unique_ptr<Shape> duplicate() const;
    // Becomes a copy of other, caches included.
    void copy(Shape& other);
    void clear();

    void moveTo(float x, float y) { moveTo(Vec2T<float>(x, y)); }
    void moveTo(const Vec2T<float>& p);
    void lineTo(float x, float y) { lineTo(Vec2T<float>(x, y)); }
    void lineTo(const Vec2T<float>& p);
    void bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void bezierTo(const Vec2T<float>& c1, const Vec2T<float>& c2, const Vec2T<float>& p);
    void quadTo(float cx, float cy, float x, float y);
    void quadTo(const Vec2T<float>& c, const Vec2T<float>& p);
    void closePath();
    // Takes ownership; a null path is logged and ignored.
    void appendPath(std::unique_ptr<Path> path);

    void lineStrip(const std::vector<Vec2T<float>>& points);
    void smoothLineStrip(const std::vector<Vec2T<float>>& points, bool closed, float error);
    void rect(float x, float y, float w, float h);
    void rect(const RectT<float>& r) { rect(r.x, r.y, r.width, r.height); }
    void roundRect(float x, float y, float w, float h, float radius, int type);
    void roundRect(const RectT<float>& r, float radius, int type) {
        roundRect(r.x, r.y, r.width, r.height, radius, type);
    }
    void ellipse(float cx, float cy, float rx, float ry);
    void ellipse(const Vec2T<float>& centre, float rx, float ry) {
        ellipse(centre.x, centre.y, rx, ry);
    }
    void circle(float cx, float cy, float r) { ellipse(cx, cy, r, r); }
    void circle(const Vec2T<float>& centre, float r) { ellipse(centre.x, centre.y, r, r); }
    // Angles in radians; direction 2 sweeps towards increasing angles, any other value towards
    // decreasing ones.
    void arc(float cx, float cy, float r, float a0, float a1, int direction);
    void arcTo(float x1, float y1, float x2, float y2, float radius);
    void segmentCircle(const Vec2T<float>& centre, float radius, int count);

    Path2Direction getBackPathDirection() const;
    void setBackPathDirection();
    void setBackPathDirection(Path2Direction direction);
    void setPathDirection(Path2Direction direction, size_t index);

    void applyMatrix(const Mat4T<float>& matrix);
    void rotate(float degrees);
    void translate(float tx, float ty);
    void scale(float sx, float sy);
    // Transforms every path and rebuilds the caches at once.
    void transform(const AffineT<float>& affine);

    SplitResult split(float f);
    std::unique_ptr<Shape> split(float f1, float f2);

    RectT<float> getBbox();
    float getLength();
    void commitShape() { updateCache(); }
    void markShapeDirty();
    void markShapePathDirty(size_t index);
    const std::vector<std::unique_ptr<Path>>& getPaths() const { return mPaths; }
    Path* currentPath() const { return mCurrentPath; }

    void cache() override;

    // Appends the paths of a mask outline array; anything that is not a non-empty array adds
    // nothing.
    void addPathFromJson(const JsonValue& json);

    static std::unique_ptr<Shape> createRect(float x, float y, float w, float h);
    static std::unique_ptr<Shape> createRect(const RectT<float>& r);
    static std::unique_ptr<Shape> createRoundRect(const RectT<float>& r, float radius, int type);
    static std::unique_ptr<Shape> createArc(float cx, float cy, float r, float a0, float a1,
                                            int direction);
    static std::unique_ptr<Shape> createCircle(float cx, float cy, float r);
    static std::unique_ptr<Shape> createEllipse(float cx, float cy, float rx, float ry);
    static std::unique_ptr<Shape> createSegmentCircle(const Vec2T<float>& centre, float radius,
                                                      int count);
    static std::unique_ptr<Shape> createLine(const Vec2T<float>& a, const Vec2T<float>& b);
    static std::unique_ptr<Shape> createLine(float x1, float y1, float x2, float y2);

    // The circle constant of a quarter arc as one cubic, and one minus it.
    static constexpr float kCircleHandle = 0.5522848f;
    static constexpr float kRoundRectHandle = 0.44771522f;

private:
    void transformPaths(const AffineT<float>& affine);

    std::vector<std::unique_ptr<Path>> mPaths;
    std::vector<float> mPathLengths;
    std::vector<float> mPathFractions;
    float mLength = 0.0f;
    RectT<float> mBbox;
    Path* mCurrentPath = nullptr;
};

// The squared distance from (x, y) to the segment p-q.
float DeDistPtSegS(float x, float y, float px, float py, float qx, float qy);

}  // namespace Tolvane::Core
