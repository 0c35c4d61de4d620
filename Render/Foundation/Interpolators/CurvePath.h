// The motion path between two spatial keyframes: the cubic from the first key's value, leaving
// along its out-tangent, to the next key's value, arriving along that key's in-tangent, sampled
// once into an arc-length table. getPointAt answers the point at a fraction of the length, so the
// eased progress of a keyframe pair moves along the curve at a speed proportional to arc length.
// Immutable after construction; a change of values or tangents is met by building a new one.
#pragma once

#include <cstdint>
#include <vector>

#include "Render/Foundation/Math/Point3D.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"

namespace Tolvane::Core {

class CurvePath {
public:
    struct PointData {
        Point3D point;
        float segmentLength = 0.0f;      // distance from the previous sample (0 for the first)
        float accumulatedLength = 0.0f;  // distance along the table from the first sample
    };

    // The fewest samples a table can have: its two end points.
    static constexpr int kMinSampleCount = 2;
    // Twice the triangle area below which a control point counts as lying on the chord.
    static constexpr double kCollinearTolerance = 0.001;
    static constexpr float kCacheTolerance = 1e-6f;

    // Tangents are relative to their end point: the control points are start, start +
    // startTangent, end + endTangent, end. Counts below kMinSampleCount sample the two ends.
    CurvePath(const Vec3T<float>& start, const Vec3T<float>& end, const Vec3T<float>& startTangent,
              const Vec3T<float>& endTangent, int sampleCount);
    CurvePath(const Vec2T<float>& start, const Vec2T<float>& end, const Vec2T<float>& startTangent,
              const Vec2T<float>& endTangent, int sampleCount);
    CurvePath(const Point3D& start, const Point3D& end, const Point3D& startTangent,
              const Point3D& endTangent, int sampleCount);

    void buildBezierData(const Point3D& start, const Point3D& end, const Point3D& startTangent,
                         const Point3D& endTangent, int sampleCount);

    // The point at fraction f of the arc length: the start for f < 0, the end for f >= 1.
    Point3D getPointAt(float f) const;

    // Whether the path was built from these inputs, each coordinate within 1e-6. The 2D form
    // also requires the stored z to be 0.
    bool cacheValid(const Vec3T<float>& start, const Vec3T<float>& end,
                    const Vec3T<float>& startTangent, const Vec3T<float>& endTangent) const;
    bool cacheValid(const Vec2T<float>& start, const Vec2T<float>& end,
                    const Vec2T<float>& startTangent, const Vec2T<float>& endTangent) const;

    // Whether three points are collinear: twice the signed triangle area, in double, lies
    // strictly within kCollinearTolerance of 0.
    static bool pointOnLine2D(double x1, double y1, double x2, double y2, double x3, double y3);

    float length() const { return mLength; }
    int sampleCount() const { return mSampleCount; }
    const std::vector<PointData>& samples() const { return mSamples; }

private:
    float mLength = 0.0f;
    int32_t mSampleCount;
    std::vector<PointData> mSamples;
    Point3D mStart;
    Point3D mEnd;
    Point3D mStartTangent;
    Point3D mEndTangent;
};

}  // namespace Tolvane::Core
