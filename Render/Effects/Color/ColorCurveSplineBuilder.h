// Samples one tone curve of the curves effect: a natural cubic spline through the curve's anchor
// points (x the input level, y the output level measured from the top, both 0..1), scaled to
// 0..scale and sampled at every integer level.
//
// update() sorts the anchors by x and scales them; anchors that are not finite are dropped, the
// others brought into the unit square, and of anchors sharing an x the last one stays (the spline
// would divide by zero). BuildSpline solves for the second derivatives (natural ends) and samples
// each segment [floor(x_i), x_i+1) at the integers, then the last anchor itself; update() extends
// the samples flat to 0 and to scale. Fewer than two anchors give no points.
#pragma once

#include <vector>

#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ColorCurveProperty.h"

namespace Tolvane::Core {

class ColorCurveSplineBuilder {
public:
    // The most anchors an editor may write back into a spline.
    static constexpr size_t kMaxEditedAnchors = 20;

    ColorCurveSplineBuilder() = default;

    // The point list of one spline at the scale; nothing for a null spline.
    void update(const ColorCurveProperty::SplineData* spline, int scale);
    // The natural cubic spline through the anchors (sorted by x, distinct x), its samples appended
    // to points.
    static void BuildSpline(const std::vector<Vec2T<double>>& anchors,
                            std::vector<Vec2T<double>>& points);
    // The point list clamped to 0..scale, as floats.
    void format(std::vector<Vec2T<float>>& out) const;

    const std::vector<Vec2T<double>>& anchors() const { return mAnchors; }
    const std::vector<Vec2T<double>>& points() const { return mPoints; }
    bool empty() const { return mAnchors.empty(); }
    // For an editor: the anchors written back into a spline (at most kMaxEditedAnchors, divided by
    // the scale), or mapped into a rectangle.
    void anchors(ColorCurveProperty::SplineData* spline) const;
    void anchors(const RectT<float>& rect, std::vector<Vec2T<float>>& out) const;

private:
    double mScale = 100.0;
    std::vector<Vec2T<double>> mAnchors;
    std::vector<Vec2T<double>> mPoints;
};

}  // namespace Tolvane::Core
