// One subpath of a vector outline: a start point, a chain of segments (Line and Bezier objects)
// that each start where the previous one ended, a closed flag and a winding tag. Lengths, length
// fractions and the bounding box are cached and rebuilt after the path is marked dirty.
//
// Coordinates are single-precision layer pixels, y downwards. A path owns its segments; every
// operation that returns a new path hands the caller ownership.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/CacheableObject.h"
#include "Render/Geometry/Line.h"

namespace Tolvane::Core {

// Winding tag of a path. 1: the sum over its edges of (x2 - x1)(y2 + y1) is positive
// (counter-clockwise as seen on the y-down screen); 2 otherwise. Mask holes carry 2.
enum Path2Direction : int32_t {
    kPath2DirectionSolid = 1,
    kPath2DirectionHole = 2,
};

class Path : public CacheableObject {
public:
    using SplitResult = std::pair<std::unique_ptr<Path>, std::unique_ptr<Path>>;

    // An empty, clean path: the first moveTo takes effect.
    Path();
    // Segments duplicated; start point, pen, closed flag and direction copied; caches rebuilt on
    // first use.
    Path(const Path& other);
    Path& operator=(const Path& other);
    ~Path() override;

    // Only on a fresh path (no segment, not dirty); a second moveTo is ignored.
    void moveTo(const Vec2T<float>& p);
    void lineTo(const Vec2T<float>& p);
    void bezierTo(const Vec2T<float>& c1, const Vec2T<float>& c2, const Vec2T<float>& p);
    // Stored as the exact cubic form of the quadratic.
    void quadTo(const Vec2T<float>& c, const Vec2T<float>& p);
    void closePath();
    bool isClosed() const { return mClosed; }

    const Vec2T<float>& getFirstPoint() const { return mFirstPoint; }
    const Vec2T<float>& getLastPoint() const { return mLastPoint; }
    Path2Direction getDirection() const { return mDirection; }
    void setDirection(Path2Direction direction) { mDirection = direction; }
    // Computes the tag from the segments (with the implied closing edge); a path without
    // segments keeps its tag.
    void setDirection();

    void transform(const AffineT<float>& affine);
    void offset(const Vec2T<float>& v);
    void rotate(const Vec2T<float>& centre, float degrees);
    void scale(float s);
    // Reverses the order of the segment list only (not the points inside each segment).
    void reversePath();

    void markPathDirty();
    // Ignored for an index beyond the segments.
    void markPathSegmentDirty(size_t index);

    float getLength();
    RectT<float> getBbox();
    // The point at the length fraction f (clamped to [0, 1]); the start point for an empty path.
    Vec2T<float> getPointAt(float f);
    // The y of the first segment that reaches abscissa x.
    bool getYForX(float x, float& y, int steps);
    void intersects(Path& other, std::vector<Vec2T<float>>& out);

    // The pieces before and after the length fraction f; neither is closed.
    SplitResult split(float f);
    // The piece between two fractions; an empty path when f1 equals f2 or f1 is not below 1.
    std::unique_ptr<Path> split(float f1, float f2);
    // Every field copied, caches and dirty flag included.
    std::unique_ptr<Path> duplicate() const;

    const std::vector<std::unique_ptr<Line>>& segments() const { return mSegments; }
    size_t segmentCount() const { return mSegments.size(); }

    void cache() override;

    static std::unique_ptr<Path> line(const Vec2T<float>& a, const Vec2T<float>& b);
    static std::unique_ptr<Path> bezier(const Vec2T<float>& p0, const Vec2T<float>& c1,
                                        const Vec2T<float>& c2, const Vec2T<float>& p3);
    // (x, y) -> (x + w, y) -> (x + w, y + h) -> (x, y + h) -> (x, y), closed.
    static std::unique_ptr<Path> rect(const RectT<float>& r);
    // A closed regular polygon of count (3 to 100) corners starting straight above the centre.
    static std::unique_ptr<Path> segmentCircle(const Vec2T<float>& centre, float radius, int count);
    // Straight segments between neighbouring points; null for fewer than two points.
    static std::unique_ptr<Path> lineStrip(const std::vector<Vec2T<float>>& points);
    // Cubic curves fitted through the points within the squared error; null for no points.
    static std::unique_ptr<Path> smoothLineStrip(const std::vector<Vec2T<float>>& points,
                                                 bool closed, float error);

    // The number of corners segmentCircle accepts.
    static constexpr int kMinCircleSegments = 3;
    static constexpr int kMaxCircleSegments = 100;

private:
    void appendSegment(std::unique_ptr<Line> segment);
    // The segment holding fraction f and the local parameter within it; false when float error
    // lets f pass every segment.
    bool locate(float f, size_t& index, float& local);

    std::vector<float> mSegmentFractions;
    bool mClosed = false;
    std::vector<std::unique_ptr<Line>> mSegments;
    Vec2T<float> mLastPoint;
    Path2Direction mDirection = kPath2DirectionSolid;
    Vec2T<float> mFirstPoint;
    std::vector<float> mSegmentLengths;
    float mLength = 0.0f;
    RectT<float> mBbox;

    friend class PathCurveFitter;
};

}  // namespace Tolvane::Core
