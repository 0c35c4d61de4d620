// Turns the paths of a Shape into flat point lists: straight segments stay as they are, Bezier
// segments are subdivided until each piece is flat within the tolerance. The first stage of the
// stencil vector canvas; the shape caches compute joins and vertices from the points and the
// per-path records kept here. Both lists are reused across rebuilds (clear keeps capacity).
#pragma once

#include <cstdint>
#include <vector>

#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class Shape;

// One flattened point; the shape caches fill everything after x and y.
struct PathFlattenPoint {
    enum Flags : int32_t {
        kCorner = 1,      // a segment end
        kLeft = 2,        // the path turns left here
        kBevel = 4,       // bevel join
        kInnerBevel = 8,  // inner bevel
    };
    float x = 0, y = 0;
    float dx = 0, dy = 0;    // unit direction to the next point
    float len = 0;           // distance to the next point
    float dmx = 0, dmy = 0;  // averaged, scaled normal used for joins
    int32_t flags = 0;
};

// One flattened path.
struct PathCache {
    int32_t first = 0;
    int32_t count = 0;
    bool closed = false;
    int32_t nbevel = 0;
    int32_t fillFirst = 0, fillCount = 0;
    int32_t strokeFirst = 0, strokeCount = 0;
    int32_t winding = 1;  // 1 solid (counter-clockwise), 2 hole (clockwise)
    bool convex = false;
};

class FlattenShape {
public:
    FlattenShape() = default;
    virtual ~FlattenShape() = default;

    void setFlattenPercision(float tolerance) { mFlattenPercision = tolerance; }
    float flattenPercision() const { return mFlattenPercision; }

    // Appends the shape's paths; does not clear earlier results.
    void flatten(Shape* shape, float scale) { flattenPath(shape, scale); }
    void flattenPath(Shape* shape, float scale);

    std::vector<PathFlattenPoint>& getPoints() { return mPoints; }
    std::vector<PathCache>& getPaths() { return mPaths; }
    void clear();

    void addPath();
    void addPoint(const Vec2T<float>& p, int32_t flags);
    void pathWinding(int32_t winding);
    void closePath();
    float polyAreaS(int32_t first, int32_t count) const;
    void polyReverseS(int32_t first, int32_t count);
    void tesselateBezierS(const Vec2T<float>& p0, const Vec2T<float>& p1, const Vec2T<float>& p2,
                          int level, int32_t flags, float scale);
    void tesselateBezierS(const Vec2T<float>& p1, const Vec2T<float>& p2, const Vec2T<float>& p3,
                          const Vec2T<float>& p4, int level, int32_t flags, float scale);

    // Deepest subdivision level: a piece still curved at this level is dropped.
    static constexpr int kMaxTesselationLevel = 10;

private:
    float mFlattenPercision = 0.25f;
    std::vector<PathFlattenPoint> mPoints;
    std::vector<PathCache> mPaths;
};

}  // namespace Tolvane::Core
