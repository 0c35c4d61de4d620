// A 2D vector of float (layer pixels, tangents, sizes) or double (shape paths).
#pragma once

#include <cmath>

#include "Render/Foundation/Math/MathConstants.h"

namespace Tolvane::Core {

template <typename T>
struct Vec2T {
    T x = 0;
    T y = 0;

    constexpr Vec2T() = default;
    constexpr Vec2T(T x_, T y_) : x(x_), y(y_) {}
    template <typename U>
    constexpr explicit Vec2T(const Vec2T<U>& o) : x(static_cast<T>(o.x)), y(static_cast<T>(o.y)) {}

    void set(T x_, T y_) {
        x = x_;
        y = y_;
    }
    void setZero() { x = y = 0; }
    bool isZero() const { return x == 0 && y == 0; }

    Vec2T operator-() const { return Vec2T(-x, -y); }
    Vec2T operator+(const Vec2T& o) const { return Vec2T(x + o.x, y + o.y); }
    Vec2T operator-(const Vec2T& o) const { return Vec2T(x - o.x, y - o.y); }
    Vec2T operator*(const Vec2T& o) const { return Vec2T(x * o.x, y * o.y); }
    Vec2T operator/(const Vec2T& o) const { return Vec2T(x / o.x, y / o.y); }
    Vec2T operator*(T s) const { return Vec2T(x * s, y * s); }
    Vec2T operator/(T s) const { return Vec2T(x / s, y / s); }
    Vec2T& operator+=(const Vec2T& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2T& operator-=(const Vec2T& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2T& operator*=(const Vec2T& o) {
        x *= o.x;
        y *= o.y;
        return *this;
    }
    Vec2T& operator/=(const Vec2T& o) {
        x /= o.x;
        y /= o.y;
        return *this;
    }
    Vec2T& operator*=(T s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vec2T& operator/=(T s) {
        x /= s;
        y /= s;
        return *this;
    }

    // Exact comparison; use equal() for a tolerance.
    bool operator==(const Vec2T& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2T& o) const { return !(*this == o); }
    // True when both components differ by at most epsilon.
    bool equal(const Vec2T& o, T epsilon = static_cast<T>(kMathEpsilon)) const {
        return std::fabs(x - o.x) <= epsilon && std::fabs(y - o.y) <= epsilon;
    }

    T dot(const Vec2T& o) const { return x * o.x + y * o.y; }
    // z of the 3D cross product: positive when o is counter-clockwise from this (y up).
    T cross(const Vec2T& o) const { return x * o.y - y * o.x; }
    T lengthSquare() const { return x * x + y * y; }
    T length() const { return std::sqrt(lengthSquare()); }
    T distance(const Vec2T& o) const { return (*this - o).length(); }
    // Unit vector; a zero vector stays zero.
    Vec2T normalized() const {
        T len = length();
        return len > 0 ? Vec2T(x / len, y / len) : Vec2T();
    }

    // Rotates about centre by degrees (x' = cos x - sin y, y' = sin x + cos y). Sine and cosine
    // are taken in single precision for the double form too; an angle of exactly 0 changes nothing.
    void rotateAround(T degrees, const Vec2T& centre) {
        if (degrees == 0) return;
        float rad = static_cast<float>(degrees) * kDegreesToRadians;
        T s = static_cast<T>(std::sin(rad));
        T c = static_cast<T>(std::cos(rad));
        T dx = x - centre.x;
        T dy = y - centre.y;
        x = c * dx - s * dy + centre.x;
        y = s * dx + c * dy + centre.y;
    }
};

template <typename T>
inline Vec2T<T> operator*(T s, const Vec2T<T>& v) {
    return v * s;
}

using Vec2f = Vec2T<float>;
using Vec2d = Vec2T<double>;

}  // namespace Tolvane::Core
