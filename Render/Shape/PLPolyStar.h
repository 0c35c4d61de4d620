// A star or polygon path, the counterpart of After Effects' polystar shape ("ADBE Vector Shape -
// Star"). Fractional point counts grow a partial vertex in as the count rises; roundness turns
// the corners into cubic Beziers whose handles follow the local tangent. The contour is
// regenerated into the Path stream's default value whenever a parameter changed, then the
// ordinary path preparation runs.
//
// Point counts below 1, and polygons with a partial vertex but a single whole one, have no
// contour to morph from: they give an empty contour. Counts above WorkLimits::kMaxStarPoints,
// at a key or wherever an ease carries the count between keys, are held there with a log line:
// the count sizes the contour's vertices.
//
// Used on the drawing thread of its tree.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

enum PLPolyStarType : int32_t {
    kPLPolyStarStar = 1,
    kPLPolyStarPolygon = 2,  // any value other than 1 is a polygon
};

class PLPolyStar : public PLPath {
public:
    PLPolyStar(PLPolyStarType type, float points, const Vec2T<float>& position, float innerRadius,
               float outerRadius);
    PLPolyStar(const PLPolyStar& other);
    PLPolyStar& operator=(const PLPolyStar&) = delete;
    ~PLPolyStar() override;

    std::shared_ptr<PLPath> copy() const override;
    void prepareForTime(const TimeUnit& time, float scale) override;

    // Each stores the value and marks the path changed when it differs (the position by more
    // than 1e-6 per component); the stream's keyframes are dropped and the value becomes its
    // default in every case.
    void setPolyStarType(PLPolyStarType type);
    void setPointSize(float points);
    void setPosition(const Vec2T<float>& position);
    void setRotation(float degrees);
    void setInnerRadius(float radius);
    void setOuterRadius(float radius);
    void setInnerRoundness(float percent);
    void setOuterRoundness(float percent);

    bool isStar() const { return mType == kPLPolyStarStar; }

    // Holds the point counts of a Points stream's default and keys above
    // WorkLimits::kMaxStarPoints to it, as readers do for the counts a template gives; true when
    // one was held.
    static bool HoldPointKeys(KeyframeStream& points);
    const std::shared_ptr<KeyframeStream>& pointsStream() const { return mPointsStream; }

    // Geometry helpers, single precision.
    // The angle of the line through a and b, pointing from b towards a.
    static float ObliqueAngleOfStraightThrough(const Vec2T<float>& a, const Vec2T<float>& b);
    static Vec2T<double> ThreeOrderBezier(float t, const Vec2T<float>& p0, const Vec2T<float>& p1,
                                          const Vec2T<float>& p2, const Vec2T<float>& p3);
    // Moves p towards q: p - (p - q) (1 - x).
    static Vec2T<float> PointSpaceChange(const Vec2T<float>& p, const Vec2T<float>& q, float x);
    // The triples (p[k+1], out[k], in[k+1]) of the closed rounded contour through vertices,
    // with the partial-vertex handle adjustments of a fractional count f.
    static std::vector<Vec2T<float>> CreatePath(const std::vector<Vec2T<float>>& vertices, float b,
                                                float co, float ci, bool star, float R, float r,
                                                float f);
    // The triples without the partial-vertex adjustments, and the midpoint of the closing
    // segment.
    static std::pair<std::vector<Vec2T<float>>, Vec2T<float>> BackNormalPath(
        const std::vector<Vec2T<float>>& vertices, float co, float ci, bool star, float R, float r);

private:
    void addStreams();
    // Replaces the contour with the star or polygon of the current values.
    void createRoundStar();
    Vec2T<float> vertexAt(float thetaDegrees, float radius) const;

    std::shared_ptr<KeyframeStream> mTypeStream;
    std::shared_ptr<KeyframeStream> mPointsStream;
    std::shared_ptr<KeyframeStream> mPositionStream;
    std::shared_ptr<KeyframeStream> mRotationStream;
    std::shared_ptr<KeyframeStream> mInnerRadiusStream;
    std::shared_ptr<KeyframeStream> mOuterRadiusStream;
    std::shared_ptr<KeyframeStream> mInnerRoundnessStream;
    std::shared_ptr<KeyframeStream> mOuterRoundnessStream;
    int mType = kPLPolyStarStar;
    Vec2T<float> mPosition;
    float mPoints = 5.0f;
    float mRotation = 0.0f;
    float mInnerRadius = 50.0f;
    float mOuterRadius = 100.0f;
    float mInnerRoundness = 0.0f;
    float mOuterRoundness = 0.0f;
    bool mLoggedHold = false;
};

}  // namespace Tolvane::Core
