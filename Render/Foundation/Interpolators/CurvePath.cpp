/*
 * Samples a cubic Bezier path into a table of points with the length covered so far, and answers
 * positions by share of that length, so equal steps of f cover nearly equal distances along the
 * path. The constructors funnel into one that builds the table; getPointAt only reads it. The
 * inputs are kept as well, so that cacheValid can tell whether the object still fits a given set
 * of points.
 */
#include "Render/Foundation/Interpolators/CurvePath.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

namespace {
bool within(float a, float b) { return std::fabs(a - b) <= CurvePath::kCacheTolerance; }
}  // namespace

CurvePath::CurvePath(const Vec3T<float>& start, const Vec3T<float>& end,
                     const Vec3T<float>& startTangent, const Vec3T<float>& endTangent,
                     int sampleCount)
    : CurvePath(Point3D(start), Point3D(end), Point3D(startTangent), Point3D(endTangent),
                sampleCount) {}

CurvePath::CurvePath(const Vec2T<float>& start, const Vec2T<float>& end,
                     const Vec2T<float>& startTangent, const Vec2T<float>& endTangent,
                     int sampleCount)
    : CurvePath(Point3D(start), Point3D(end), Point3D(startTangent), Point3D(endTangent),
                sampleCount) {}

CurvePath::CurvePath(const Point3D& start, const Point3D& end, const Point3D& startTangent,
                     const Point3D& endTangent, int sampleCount)
    : mSampleCount(sampleCount),
      mStart(start),
      mEnd(end),
      mStartTangent(startTangent),
      mEndTangent(endTangent) {
    buildBezierData(start, end, startTangent, endTangent, sampleCount);
}

bool CurvePath::pointOnLine2D(double x1, double y1, double x2, double y2, double x3, double y3) {
    // Twice the signed area of the triangle of the three points, 0 when they lie on one line: (0,
    // 0), (2, 2), (1, 1) gives 2 - 2 = 0.
    const double area2 = x1 * y2 + y1 * x3 + x2 * y3 - y2 * x3 - x1 * y3 - y1 * x2;
    return area2 > -kCollinearTolerance && area2 < kCollinearTolerance;
}

void CurvePath::buildBezierData(const Point3D& start, const Point3D& end,
                                const Point3D& startTangent, const Point3D& endTangent,
                                int sampleCount) {
    mSamples.clear();
    // A table needs both ends; fewer samples would divide 0 by 0 for the only one.
    int n = std::max(sampleCount, kMinSampleCount);

    // Tangents are offsets from their own end point, not positions: start 10 with tangent 5 puts
    // the control point at 15.
    const float c1x = start.x + startTangent.x;
    const float c1y = start.y + startTangent.y;
    const float c1z = start.z + startTangent.z;
    const float c2x = end.x + endTangent.x;
    const float c2y = end.y + endTangent.y;
    const float c2z = end.z + endTangent.z;

    // A 2D curve whose control points lie on the chord is straight: two samples describe it.
    if (start.dimensions == 2 && (start.x != end.x || start.y != end.y) &&
        pointOnLine2D(start.x, start.y, end.x, end.y, c1x, c1y) &&
        pointOnLine2D(start.x, start.y, end.x, end.y, c2x, c2y)) {
        // Coinciding ends are excluded above, since the area is then 0 for any control point and a
        // loop would shrink to nothing.
        n = kMinSampleCount;
    }

    // The start tangent's dimension count decides for the whole curve; the clamp keeps it within
    // the three-element arrays, and axes past it stay 0.
    const int dims = std::min<int>(std::max<int>(startTangent.dimensions, 0), 3);
    const float p0[3] = {start.x, start.y, start.z};
    const float p1[3] = {c1x, c1y, c1z};
    const float p2[3] = {c2x, c2y, c2z};
    const float p3[3] = {end.x, end.y, end.z};

    mSamples.reserve(static_cast<size_t>(n));
    float accumulated = 0.0f;
    float previous[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 makes the first and last f exactly 0 and 1, so the table holds both
        // end points.
        const double f = static_cast<double>(i) / static_cast<double>(n - 1);
        const double mf = 1.0 - f;
        const double w0 = mf * mf * mf;
        const double w1 = 3.0 * mf * mf * f;
        const double w2 = 3.0 * f * f * mf;
        const double w3 = f * f * f;
        float coords[3] = {0.0f, 0.0f, 0.0f};
        for (int d = 0; d < dims; ++d) {
            coords[d] = static_cast<float>(w0 * p0[d] + w1 * p1[d] + w2 * p2[d] + w3 * p3[d]);
        }
        float segment = 0.0f;
        if (i > 0) {
            float sum = 0.0f;
            for (int d = 0; d < dims; ++d) {
                const float delta = coords[d] - previous[d];
                sum += delta * delta;
            }
            segment = std::sqrt(sum);
        }
        // The first row adds 0, so the lengths start at 0 and do not fall later, the order
        // getPointAt's search needs.
        accumulated += segment;
        mSamples.push_back(
            PointData{Point3D(coords[0], coords[1], coords[2], dims), segment, accumulated});
        std::copy(coords, coords + 3, previous);
    }
    mLength = accumulated;
}

Point3D CurvePath::getPointAt(float f) const {
    if (mSamples.empty()) return Point3D();
    if (f < 0.0f) return mSamples.front().point;

    const float target = mLength * f;
    // The first row whose accumulated length exceeds the target; the row before it starts the
    // sample interval that holds the target (rows are ordered by accumulated length).
    auto next = std::upper_bound(
        mSamples.begin(), mSamples.end(), target,
        [](float value, const PointData& row) { return value < row.accumulatedLength; });
    // With f at 1 or more no row exceeds the target, and the last point comes back. A path of
    // length 0 ends here too.
    if (next == mSamples.end() || next == mSamples.begin()) return mSamples.back().point;

    const PointData& row = *(next - 1);
    // segmentLength cannot be 0 here, as next lies strictly beyond the target and row does not.
    // With lengths 0, 4 and 10 and f = 0.7, the target 7 lies 3 into a segment of 6, so w is 0.5.
    const float w = (target - row.accumulatedLength) / next->segmentLength;
    const int dims = std::min<int>(row.point.dimensions, 3);
    const float a[3] = {row.point.x, row.point.y, row.point.z};
    const float b[3] = {next->point.x, next->point.y, next->point.z};
    float out[3] = {0.0f, 0.0f, 0.0f};
    for (int d = 0; d < dims; ++d) out[d] = a[d] + w * (b[d] - a[d]);
    return Point3D(out[0], out[1], out[2], row.point.dimensions);
}

bool CurvePath::cacheValid(const Vec3T<float>& start, const Vec3T<float>& end,
                           const Vec3T<float>& startTangent, const Vec3T<float>& endTangent) const {
    // Only the four points are compared; the sample count has no say.
    return mStart.equal(start) && mEnd.equal(end) && mStartTangent.equal(startTangent) &&
           mEndTangent.equal(endTangent);
}

bool CurvePath::cacheValid(const Vec2T<float>& start, const Vec2T<float>& end,
                           const Vec2T<float>& startTangent, const Vec2T<float>& endTangent) const {
    // z is held against 0 separately, so a curve with depth does not pass for a flat one that
    // shares its x and y.
    return mStart.equal(start) && within(mStart.z, 0.0f) && mEnd.equal(end) &&
           within(mEnd.z, 0.0f) && mStartTangent.equal(startTangent) &&
           within(mStartTangent.z, 0.0f) && mEndTangent.equal(endTangent) &&
           within(mEndTangent.z, 0.0f);
}

}  // namespace Tolvane::Core
