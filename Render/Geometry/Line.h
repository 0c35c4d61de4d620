// One straight segment, and the base of Bezier: a path keeps one list of Line objects and asks
// each, through the virtual operations, for its points, box, length, a point at a parameter, a
// split, a transform and so on. Coordinates and parameters are single-precision floats; t runs
// from 0 at the first control point to 1 at the last. Box and length are cached and rebuilt after
// the segment is marked dirty.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/CacheableObject.h"

namespace Tolvane::Core {

class Line : public CacheableObject {
public:
    using SplitResult = std::pair<std::unique_ptr<Line>, std::unique_ptr<Line>>;

    Line() = default;
    Line(float x1, float y1, float x2, float y2);
    Line(const Vec2T<float>& start, const Vec2T<float>& end);
    // The first two points of the list; a shorter list is padded with its last point (or the
    // origin).
    explicit Line(const std::vector<Vec2T<float>>& points);
    Line(const Line&) = default;
    Line& operator=(const Line&) = default;
    ~Line() override = default;

    void cache() override;
    virtual RectT<float> getBbox();
    virtual Vec2T<float> get(float t) const;
    // Control point i, or (0, 0) outside the list.
    virtual Vec2T<float> point(int i) const;
    virtual std::unique_ptr<Line> duplicate() const;
    // Whether p lies on the segment within sqrt(error); t receives the fraction of the length.
    virtual bool on(const Vec2T<float>& p, float* t, float error);
    // The foot of p on the segment's line (not clamped to the segment).
    virtual Vec2T<float> project(const Vec2T<float>& p, float* t, float* distance);
    virtual Vec2T<float> normal(float t) const;
    // Strict overlap of the two bounding boxes.
    virtual bool overlaps(Line& other);
    virtual float length();
    virtual SplitResult split(float t) const;
    virtual void transform(const AffineT<float>& affine);
    virtual void offset(const Vec2T<float>& v);
    virtual void rotate(const Vec2T<float>& centre, float degrees);
    virtual void scale(float s);
    // The parameter at which the segment reaches abscissa x: the smoothstep of the linear
    // fraction, -1 left of the segment, 2 right of it. steps is used by curves only.
    virtual float getTForX(float x, int steps);
    // Two straight segments append intersection points; with a curve the curve's parameter
    // pairs are appended (see Bezier::lineCurveIntersects).
    virtual void intersects(Line* other, std::vector<Vec2T<float>>& out);
    virtual bool isBezier() const { return false; }

    // The piece between two parameters; t1 must be below 1.
    std::unique_ptr<Line> subline(float t1, float t2) const;

    // The first and last control points; (0, 0) for an empty segment.
    const Vec2T<float>& startPoint() const { return mPoints.empty() ? kOrigin : mPoints.front(); }
    const Vec2T<float>& lastPoint() const { return mPoints.empty() ? kOrigin : mPoints.back(); }
    const std::vector<Vec2T<float>>& getPoints() const { return mPoints; }
    int getOrder() const { return mOrder; }
    float getT1() const { return mT1; }
    void setT1(float t1) { mT1 = t1; }
    float getT2() const { return mT2; }
    void setT2(float t2) { mT2 = t2; }

    // The smoothstep parameter of abscissa x between x0 and x1 (the rule of getTForX).
    static float smoothTForX(float x0, float x1, float x);

protected:
    static constexpr Vec2T<float> kOrigin{};

    std::vector<Vec2T<float>> mPoints;
    int mOrder = 1;
    float mT1 = 0.0f;
    float mT2 = 1.0f;
    RectT<float> mBbox;
    float mLength = 0.0f;
};

}  // namespace Tolvane::Core
