// A point with the number of its meaningful coordinates: 2 for one made from a Vec2T (z is then
// 0), 3 for one made from a Vec3T. Curve paths keep their control points this way.
#pragma once

#include <cmath>
#include <cstdint>

#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"

namespace Tolvane::Core {

struct Point3D {
    float x = 0;
    float y = 0;
    float z = 0;
    int32_t dimensions = 0;

    constexpr Point3D() = default;
    constexpr Point3D(float x_, float y_, float z_, int32_t dims)
        : x(x_), y(y_), z(z_), dimensions(dims) {}
    constexpr explicit Point3D(const Vec2T<float>& v) : x(v.x), y(v.y), z(0), dimensions(2) {}
    constexpr explicit Point3D(const Vec3T<float>& v) : x(v.x), y(v.y), z(v.z), dimensions(3) {}

    Vec2T<float> toVec2() const { return Vec2T<float>(x, y); }
    Vec3T<float> toVec3() const { return Vec3T<float>(x, y, z); }

    // x, y and z each within 1e-6; dimensions are not compared.
    bool equal(const Vec3T<float>& v) const {
        return std::fabs(x - v.x) <= kMathEpsilon && std::fabs(y - v.y) <= kMathEpsilon &&
               std::fabs(z - v.z) <= kMathEpsilon;
    }
    // x and y each within 1e-6.
    bool equal(const Vec2T<float>& v) const {
        return std::fabs(x - v.x) <= kMathEpsilon && std::fabs(y - v.y) <= kMathEpsilon;
    }
};

}  // namespace Tolvane::Core
