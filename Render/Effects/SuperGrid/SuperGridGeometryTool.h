// Small geometric helpers shared by the collage layout models. Coordinates are layout units
// (the layout's fractions times the size the model was made for), y down.
#pragma once

#include <string>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class SuperGridGeometryTool {
public:
    // "LEFT_TOP", "RIGHT_TOP", "RIGHT_BOTTOM" and "LEFT_BOTTOM".
    static bool isEdgePoint(const std::string& id);
    // The corner as a unit position: LEFT_TOP (0, 0), RIGHT_TOP (1, 0), RIGHT_BOTTOM (1, 1),
    // any other id (0, 1).
    static Vec2T<float> transformEdgePointToPointModelWithId(const std::string& id);
    static float clamp(float v, float lo, float hi);
    // Where v falls along a -> b as a fraction of its length squared; 0 for a = b.
    static float projectPercent(const Vec2T<float>& v, const Vec2T<float>& a,
                                const Vec2T<float>& b);
    // a + d (p.d) / (d.d) with d = b - a; a for a = b.
    static Vec2T<float> project(const Vec2T<float>& p, const Vec2T<float>& a,
                                const Vec2T<float>& b);
    static float distanceBetween(const Vec2T<float>& a, const Vec2T<float>& b);
    // Radians from u to v.
    static float angleBetween(const Vec2T<float>& u, const Vec2T<float>& v);
    static Vec2T<float> getRectCenter(const RectT<float>& rect);
    // The bounding rectangle of four points, each coordinate taken within +-1e8.
    static RectT<float> createRectFromCorner(const Vec2T<float>& p1, const Vec2T<float>& p2,
                                             const Vec2T<float>& p3, const Vec2T<float>& p4);
    // p -> R(degrees) S(scale) (p - center) + position.
    static AffineT<float> createTransformWithCenter(const Vec2T<float>& center,
                                                    const Vec2T<float>& position,
                                                    const Vec2T<float>& scale, float degrees);
};

}  // namespace Tolvane::Core
