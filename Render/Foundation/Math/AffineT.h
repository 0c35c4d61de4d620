// A 2D affine transform of six numbers: the point (px, py) maps to
// (a px + b py + tx, c px + d py + ty). Used by shape groups and 2D layer transforms.
#pragma once

#include <cmath>

#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

template <typename T>
struct AffineT {
    T a = 1;
    T b = 0;
    T tx = 0;
    T c = 0;
    T d = 1;
    T ty = 0;

    constexpr AffineT() = default;
    constexpr AffineT(T a_, T b_, T tx_, T c_, T d_, T ty_)
        : a(a_), b(b_), tx(tx_), c(c_), d(d_), ty(ty_) {}

    void setIdentity() { *this = AffineT(); }
    bool isIdentity() const { return *this == AffineT(); }

    bool operator==(const AffineT& o) const {
        return a == o.a && b == o.b && tx == o.tx && c == o.c && d == o.d && ty == o.ty;
    }
    bool operator!=(const AffineT& o) const { return !(*this == o); }

    Vec2T<T> transformPoint(const Vec2T<T>& p) const {
        return Vec2T<T>(a * p.x + b * p.y + tx, c * p.x + d * p.y + ty);
    }

    // A point p maps to position + R . S . (p - anchor); the rotation is in degrees.
    AffineT& set(const Vec2T<T>& anchor, const Vec2T<T>& position, const Vec2T<T>& scale,
                 T degrees) {
        const T rad = degrees * static_cast<T>(kDegreesToRadians);
        const T cs = std::cos(rad);
        const T sn = std::sin(rad);
        *this = AffineT(cs * scale.x, -sn * scale.y, position.x, sn * scale.x, cs * scale.y,
                        position.y);
        return premultiply(AffineT(1, 0, -anchor.x, 0, 1, -anchor.y));
    }

    // This becomes "this, then other" (other . this for column vectors).
    AffineT& multiply(const AffineT& other) {
        *this = product(other, *this);
        return *this;
    }
    // This becomes "other, then this" (this . other).
    AffineT& premultiply(const AffineT& other) {
        *this = product(*this, other);
        return *this;
    }

    // The inverse, or the identity when |det| < 1e-6.
    AffineT getInverse() const {
        AffineT out;
        inverse(out);
        return out;
    }
    // Writes the inverse and returns true; leaves out untouched and returns false when
    // |det| < 1e-6. The determinant is taken in double.
    bool inverse(AffineT& out) const {
        const double det = static_cast<double>(a) * d - static_cast<double>(b) * c;
        if (det > -1e-6 && det < 1e-6) return false;
        out = AffineT(static_cast<T>(d / det), static_cast<T>(-b / det),
                      static_cast<T>((b * ty - d * tx) / det), static_cast<T>(-c / det),
                      static_cast<T>(a / det), static_cast<T>((c * tx - a * ty) / det));
        return true;
    }

    // Makes a skew of skewDegrees along the axis at axisDegrees act before this transform:
    // K = R(-axis) . [[1, tan skew], [0, 1]] . R(axis).
    AffineT& skewFromAxis(T axisDegrees, T skewDegrees) {
        const T rad = axisDegrees * static_cast<T>(kDegreesToRadians);
        const T s = std::sin(rad);
        const T cs = std::cos(rad);
        const T t = std::tan(skewDegrees * static_cast<T>(kDegreesToRadians));
        return premultiply(AffineT(1 + s * cs * t, cs * cs * t, 0, -s * s * t, 1 - s * cs * t, 0));
    }

private:
    // p . q for column vectors (q applies first).
    static AffineT product(const AffineT& p, const AffineT& q) {
        return AffineT(p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d, p.a * q.tx + p.b * q.ty + p.tx,
                       p.c * q.a + p.d * q.c, p.c * q.b + p.d * q.d,
                       p.c * q.tx + p.d * q.ty + p.ty);
    }
};

using Affinef = AffineT<float>;
using Affined = AffineT<double>;

}  // namespace Tolvane::Core
