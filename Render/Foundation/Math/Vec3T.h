// A 3D float vector: anchor points, positions, rotations in degrees, scales in percent.
#pragma once

#include <cmath>

#include "Render/Foundation/Math/MathConstants.h"

namespace Tolvane::Core {

// Component-wise arithmetic, products, length and rotation for a triple of T. The compound
// operators change the object and return it so calls can be chained, while the plain operators
// build a new value. The length functions rest on lengthSquare(), and normalize() rests on
// setLength(). The forward declaration is enough for applyQuaternion() to name its parameter. Its
// body needs the full quaternion type only when instantiated, which the include at the end of the
// header supplies.
template <typename T>
struct QuaternionT;

template <typename T>
struct Vec3T {
    T x = 0;
    T y = 0;
    T z = 0;

    constexpr Vec3T() = default;
    constexpr Vec3T(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    void set(T x_, T y_, T z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    void setZero() { x = y = z = 0; }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }

    Vec3T operator-() const { return Vec3T(-x, -y, -z); }
    Vec3T operator+(const Vec3T& o) const { return Vec3T(x + o.x, y + o.y, z + o.z); }
    Vec3T operator-(const Vec3T& o) const { return Vec3T(x - o.x, y - o.y, z - o.z); }
    Vec3T operator*(const Vec3T& o) const { return Vec3T(x * o.x, y * o.y, z * o.z); }
    Vec3T operator/(const Vec3T& o) const { return Vec3T(x / o.x, y / o.y, z / o.z); }
    Vec3T operator*(T s) const { return Vec3T(x * s, y * s, z * s); }
    Vec3T operator/(T s) const { return Vec3T(x / s, y / s, z / s); }
    Vec3T& operator+=(const Vec3T& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3T& operator-=(const Vec3T& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3T& operator*=(const Vec3T& o) {
        x *= o.x;
        y *= o.y;
        z *= o.z;
        return *this;
    }
    Vec3T& operator/=(const Vec3T& o) {
        x /= o.x;
        y /= o.y;
        z /= o.z;
        return *this;
    }
    Vec3T& operator*=(T s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // s is a copy, so v /= v.x divides all three components by the old x.
    Vec3T& operator/=(T s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    // Exact comparison; use equal() for a tolerance.
    bool operator==(const Vec3T& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3T& o) const { return !(*this == o); }
    // The tolerance applies to each axis separately and includes its limit, so it describes a box
    // and not a sphere. A NaN component makes the result false.
    bool equal(const Vec3T& o, T epsilon = static_cast<T>(kMathEpsilon)) const {
        return std::fabs(x - o.x) <= epsilon && std::fabs(y - o.y) <= epsilon &&
               std::fabs(z - o.z) <= epsilon;
    }

    T dot(const Vec3T& o) const { return x * o.x + y * o.y + z * o.z; }
    // The order of the operands sets the sign: (1, 0, 0) x (0, 1, 0) = (0, 0, 1), and swapping
    // them gives (0, 0, -1).
    Vec3T cross(const Vec3T& o) const {
        return Vec3T(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    T lengthSquare() const { return x * x + y * y + z * z; }
    T length() const { return std::sqrt(lengthSquare()); }
    T distance(const Vec3T& o) const { return (*this - o).length(); }

    // Scales to the given length; a zero vector has no direction and becomes (length, 0, 0).
    Vec3T& setLength(T len) {
        // The exact test against 0 keeps the division below defined. For (3, 0, 4) and len 10, cur
        // is 5 and the factor 2, giving (6, 0, 8); a negative len also reverses the direction.
        T cur = length();
        if (cur == 0) {
            set(len, 0, 0);
        } else {
            *this *= len / cur;
        }
        return *this;
    }
    // Unit length; a zero vector becomes (1, 0, 0).
    Vec3T& normalize() { return setLength(1); }
    Vec3T normalized() const { return Vec3T(*this).normalize(); }

    // Rotates by the unit quaternion q (v' = q v q^-1).
    Vec3T& applyQuaternion(const QuaternionT<T>& q) {
        // t = 2 (q.xyz x v); v' = v + w t + q.xyz x t
        T tx = 2 * (q.y * z - q.z * y);
        T ty = 2 * (q.z * x - q.x * z);
        T tz = 2 * (q.x * y - q.y * x);
        // The results go into locals because each line still needs the old x, y and z. With q =
        // (0, 0, 0.7071, 0.7071), a quarter turn about z, (1, 0, 0) gives t = (0, 1.414, 0) and
        // ends as (0, 1, 0).
        T nx = x + q.w * tx + (q.y * tz - q.z * ty);
        T ny = y + q.w * ty + (q.z * tx - q.x * tz);
        T nz = z + q.w * tz + (q.x * ty - q.y * tx);
        set(nx, ny, nz);
        return *this;
    }
};

template <typename T>
inline Vec3T<T> operator*(T s, const Vec3T<T>& v) {
    return v * s;
}

using Vec3f = Vec3T<float>;

}  // namespace Tolvane::Core

#include "Render/Foundation/Math/QuaternionT.h"
