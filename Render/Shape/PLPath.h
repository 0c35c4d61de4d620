// One contour of a shape layer, and the base of masks: an animatable object whose Path property
// holds a PLPathData per keyframe, plus a Direction property. Each frame its owner calls
// prepareForTime with the time and the on-screen scale; the path evaluates its properties,
// re-flattens through its PLFlatten only when the geometry changed or the scale moved far enough
// (up by more than 1.25x, down by more than 2x), and publishes the polyline as a list of path
// caches that effectors may edit and the meshers read.
//
// Two change states: geometryMarker says a re-flatten is due; the path's own change bits (what
// owners see through stateChanged) say the polyline or the placement changed.
//
// Used on the drawing thread of its tree; paths are shared by groups, masks and effectors.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ChangeMarker.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Shape/PLFlatten.h"
#include "Render/Shape/PLPathCache.h"
#include "Render/Shape/PLPathData.h"

namespace Tolvane::Core {

enum PLPathDirection : int32_t {
    kPLPathDirectionNormal = 1,
    kPLPathDirectionReversed = 2,
};

class PLPath : public NamedStreamCollector {
public:
    PLPath();
    PLPath(const PLPath& other);
    PLPath& operator=(const PLPath& other);
    ~PLPath() override;

    virtual std::shared_ptr<PLPath> copy() const;
    virtual void prepareForTime(const TimeUnit& time, float scale);

    static std::shared_ptr<PLPath> emptyPath();
    // A closed path of four lines from (x, y) through (x + w, y), (x + w, y + h), (x, y + h).
    static std::shared_ptr<PLPath> rect(const RectT<double>& r);
    // Paths made in code (PLPathBuilders.cpp).
    static std::shared_ptr<PLPath> line(const Vec2T<double>& a, const Vec2T<double>& b);
    static std::shared_ptr<PLPath> cubic(const Vec2T<double>& p0, const Vec2T<double>& c1,
                                         const Vec2T<double>& c2, const Vec2T<double>& p3);
    // Four cubics from the leftmost point, first towards smaller y; closed.
    static std::shared_ptr<PLPath> ellipse(const Vec2T<double>& centre, double rx, double ry);
    static std::shared_ptr<PLPath> circle(const Vec2T<double>& centre, double r);
    // A regular polygon of n (clamped to 3..100) vertices, the first straight above the centre.
    static std::shared_ptr<PLPath> segmentCircle(const Vec2T<double>& centre, double r, int n);
    // Null for no points; otherwise an open polyline through them.
    static std::shared_ptr<PLPath> lineStrip(const std::vector<Vec2T<double>>& points);
    // Cubics fitted through the points within the squared error; null for no points, an empty
    // path when fewer than two distinct points remain. A closed strip's closing segment is
    // straight.
    static std::shared_ptr<PLPath> smoothLineStrip(const std::vector<Vec2T<double>>& points,
                                                   bool closed, float error);
    // Squared distance from p to the segment a-b.
    static float DeDistPtSegS(float px, float py, float ax, float ay, float bx, float by);
    // A circular arc from a0 to a1 (radians) joined to the contour by a line; dir 2 sweeps
    // with increasing angle, any other value with decreasing angle.
    void arc(float cx, float cy, float r, float a0, float a1, int dir);
    // A corner of the radius at (x1, y1) between the line from the last point and the line on
    // to (x2, y2); a straight line to (x1, y1) when degenerate.
    void arcToWithRadius(float x1, float y1, float x2, float y2, float radius);
    // One cubic from the last vertex to end rounding the corner.
    void arcQuadTo(const Vec2T<double>& corner, const Vec2T<double>& end);

    // Builders of paths made in code: they edit the Path stream's un-keyframed value.
    void moveTo(const Vec2T<double>& p);
    void lineTo(const Vec2T<double>& p);
    void quadTo(const Vec2T<double>& control, const Vec2T<double>& p);
    void cubicTo(const Vec2T<double>& c1, const Vec2T<double>& c2, const Vec2T<double>& p);
    void closePath();
    void clear();
    void reversePath();

    // Re-flattens when due; returns the flatten generation after the call.
    int32_t flatten(double scale);
    std::vector<std::shared_ptr<PLPathCache>>& pathCaches() { return mPathCaches; }
    RectT<double> boundingBox() { return mFlattener->box(); }
    RectT<float> roughlyRect() const { return mValue.box(); }
    void setTransform(const AffineT<double>& affine);
    const AffineT<double>& transform() const { return mTransform; }
    void setDirection(PLPathDirection direction);
    PLPathDirection direction() const { return static_cast<PLPathDirection>(mDirection); }
    const Vec2T<double>& getLastPoint() const { return mLastPoint; }
    bool valid() const;

    const std::string& id() const { return mId; }
    bool isClosed() const { return mClosed; }
    const PLPathData& pathValue() const { return mValue; }
    const std::shared_ptr<KeyframeStream>& pathStream() const { return mPathStream; }
    const std::shared_ptr<KeyframeStream>& directionStream() const { return mDirectionStream; }
    const std::shared_ptr<PLFlatten>& flattener() const { return mFlattener; }
    int32_t flattenGeneration() const { return mFlattenGeneration.load(std::memory_order_acquire); }
    double lastScale() const { return mLastScale; }
    bool geometryChanged() const { return mGeometryMarker.stateChanged(); }

    // Re-flatten thresholds of the on-screen scale.
    static constexpr double kGrowthThreshold = 1.25;
    static constexpr double kShrinkThreshold = 2.0;

protected:
    // A path whose root property group has the given match name (parametric paths).
    explicit PLPath(const char* groupMatchName);
    // The stored default value of the Path stream (edited in place by the builders).
    PLPathData* defaultPathData();
    // After a builder: value mirrors the default, and a re-flatten is due.
    void syncFromDefault();

    double mLastScale = 1.0;
    std::atomic<int32_t> mFlattenGeneration{0};
    std::shared_ptr<PLFlatten> mFlattener;
    AffineT<double> mTransform;
    std::string mId;
    Vec2T<double> mLastPoint;
    bool mClosed = false;
    PLPathData mValue;
    std::shared_ptr<KeyframeStream> mPathStream;
    int mDirection = kPLPathDirectionNormal;
    std::shared_ptr<KeyframeStream> mDirectionStream;
    std::vector<std::shared_ptr<PLPathCache>> mPathCaches;
    ChangeMarker mGeometryMarker;
};

}  // namespace Tolvane::Core
