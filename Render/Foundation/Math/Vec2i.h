// An integer pair, mostly sizes (width, height) and pixel positions. Division and remainder by a
// zero component are defined (0 and the dividend), so a zero-sized texture never traps.
// Overflow of the arithmetic for very large components is not guarded.
#pragma once

#include <cmath>
#include <cstdint>

#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

struct Vec2i {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Vec2i() = default;
    constexpr Vec2i(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    void set(int32_t x_, int32_t y_) {
        x = x_;
        y = y_;
    }
    void set(const Vec2i& o) { *this = o; }
    void setZero() { x = y = 0; }
    // values[index] and values[index + 1]; nothing for a null array.
    void fromArray(const int32_t* values, int index) {
        if (!values) return;
        x = values[index];
        y = values[index + 1];
    }

    bool equal(const Vec2i& o) const { return x == o.x && y == o.y; }
    bool operator==(const Vec2i& o) const { return equal(o); }
    bool operator!=(const Vec2i& o) const { return !equal(o); }
    bool isZero() const { return x == 0 && y == 0; }

    Vec2i& add(const Vec2i& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2i& add(int32_t v) {
        x += v;
        y += v;
        return *this;
    }
    Vec2i& sub(const Vec2i& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2i& sub(int32_t v) {
        x -= v;
        y -= v;
        return *this;
    }
    Vec2i& mult(const Vec2i& o) {
        x *= o.x;
        y *= o.y;
        return *this;
    }
    Vec2i& mult(int32_t v) {
        x *= v;
        y *= v;
        return *this;
    }
    // Each component as float times f, truncated toward zero: (3, 4) * 0.5 = (1, 2).
    Vec2i& mult(float f) {
        x = static_cast<int32_t>(static_cast<float>(x) * f);
        y = static_cast<int32_t>(static_cast<float>(y) * f);
        return *this;
    }
    // Truncating division; a zero divisor gives 0.
    Vec2i& divide(const Vec2i& o) {
        x = div(x, o.x);
        y = div(y, o.y);
        return *this;
    }
    Vec2i& divide(int32_t v) {
        x = div(x, v);
        y = div(y, v);
        return *this;
    }
    // Remainder with the sign of the dividend; a zero divisor leaves the dividend.
    Vec2i& modulo(const Vec2i& o) {
        x = mod(x, o.x);
        y = mod(y, o.y);
        return *this;
    }

    Vec2i operator+(const Vec2i& o) const { return Vec2i(*this).add(o); }
    Vec2i operator+(int32_t v) const { return Vec2i(*this).add(v); }
    Vec2i operator-(const Vec2i& o) const { return Vec2i(*this).sub(o); }
    Vec2i operator-(int32_t v) const { return Vec2i(*this).sub(v); }
    Vec2i operator*(const Vec2i& o) const { return Vec2i(*this).mult(o); }
    Vec2i operator*(int32_t v) const { return Vec2i(*this).mult(v); }
    Vec2i operator*(float f) const { return Vec2i(*this).mult(f); }
    // A double factor is taken as float (v * 0.5 must not be ambiguous).
    Vec2i operator*(double f) const { return Vec2i(*this).mult(static_cast<float>(f)); }
    Vec2i operator/(const Vec2i& o) const { return Vec2i(*this).divide(o); }
    Vec2i operator/(int32_t v) const { return Vec2i(*this).divide(v); }
    Vec2i operator%(const Vec2i& o) const { return Vec2i(*this).modulo(o); }

    Vec2i& operator+=(const Vec2i& o) { return add(o); }
    Vec2i& operator+=(int32_t v) { return add(v); }
    Vec2i& operator-=(const Vec2i& o) { return sub(o); }
    Vec2i& operator-=(int32_t v) { return sub(v); }
    Vec2i& operator*=(const Vec2i& o) { return mult(o); }
    Vec2i& operator*=(int32_t v) { return mult(v); }
    Vec2i& operator*=(float f) { return mult(f); }
    Vec2i& operator*=(double f) { return mult(static_cast<float>(f)); }
    Vec2i& operator/=(const Vec2i& o) { return divide(o); }
    Vec2i& operator/=(int32_t v) { return divide(v); }
    Vec2i& operator%=(const Vec2i& o) { return modulo(o); }

    float distance(const Vec2i& o) const {
        int32_t dx = x - o.x;
        int32_t dy = y - o.y;
        return std::sqrt(static_cast<float>(dx * dx + dy * dy));
    }
    float length() const { return std::sqrt(static_cast<float>(lengthSquare())); }
    int32_t lengthSquare() const { return x * x + y * y; }
    Vec2T<float> toVec2() const {
        return Vec2T<float>(static_cast<float>(x), static_cast<float>(y));
    }

private:
    static int32_t div(int32_t a, int32_t b) { return b == 0 ? 0 : a / b; }
    static int32_t mod(int32_t a, int32_t b) { return b == 0 ? a : a % b; }
};

}  // namespace Tolvane::Core
