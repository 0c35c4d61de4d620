// A 4-component float vector: homogeneous points and per-vertex attributes.
#pragma once

#include <cmath>

#include "Render/Foundation/Math/MathConstants.h"

namespace Tolvane::Core {

// Four-component counterpart of the 3D vector, with the same split between compound operators that
// change the object and plain ones that return a new value. All four components are treated alike:
// w takes part in sums, scaling, comparison and length, and nothing here divides by it. Code
// holding homogeneous points must do that division itself.
template <typename T>
struct Vec4T {
    T x = 0;
    T y = 0;
    T z = 0;
    T w = 0;

    constexpr Vec4T() = default;
    constexpr Vec4T(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    void set(T x_, T y_, T z_, T w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void setZero() { x = y = z = w = 0; }

    Vec4T operator-() const { return Vec4T(-x, -y, -z, -w); }
    Vec4T operator+(const Vec4T& o) const { return Vec4T(x + o.x, y + o.y, z + o.z, w + o.w); }
    Vec4T operator-(const Vec4T& o) const { return Vec4T(x - o.x, y - o.y, z - o.z, w - o.w); }
    Vec4T operator*(T s) const { return Vec4T(x * s, y * s, z * s, w * s); }
    Vec4T operator/(T s) const { return Vec4T(x / s, y / s, z / s, w / s); }
    Vec4T& operator+=(const Vec4T& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    Vec4T& operator-=(const Vec4T& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    Vec4T& operator*=(T s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }

    bool operator==(const Vec4T& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vec4T& o) const { return !(*this == o); }
    // Compares axis by axis with the limit included, so four differences of exactly epsilon still
    // count as equal.
    bool equal(const Vec4T& o, T epsilon = static_cast<T>(kMathEpsilon)) const {
        return std::fabs(x - o.x) <= epsilon && std::fabs(y - o.y) <= epsilon &&
               std::fabs(z - o.z) <= epsilon && std::fabs(w - o.w) <= epsilon;
    }

    T dot(const Vec4T& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // The dot product with itself is the squared length, w included: (1, 2, 2, 4) gives 1 + 4 + 4
    // + 16 = 25, so 5.
    T length() const { return std::sqrt(dot(*this)); }
};

using Vec4f = Vec4T<float>;

}  // namespace Tolvane::Core
