// A rotation as a quaternion (x, y, z, w), w last; the default is the identity (0, 0, 0, 1).
#pragma once

#include <cmath>

namespace Tolvane::Core {

template <typename T>
struct EulerT;
template <typename T>
struct Mat4T;

template <typename T>
struct QuaternionT {
    T x = 0;
    T y = 0;
    T z = 0;
    T w = 1;

    constexpr QuaternionT() = default;
    constexpr QuaternionT(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    void set(T x_, T y_, T z_, T w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }

    bool operator==(const QuaternionT& o) const {
        return x == o.x && y == o.y && z == o.z && w == o.w;
    }
    bool operator!=(const QuaternionT& o) const { return !(*this == o); }

    T dot(const QuaternionT& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    T lengthSquare() const { return dot(*this); }
    T length() const { return std::sqrt(lengthSquare()); }
    // Unit length; a zero quaternion becomes the identity.
    QuaternionT& normalize() {
        T len = length();
        if (len == 0) {
            set(0, 0, 0, 1);
        } else {
            x /= len;
            y /= len;
            z /= len;
            w /= len;
        }
        return *this;
    }
    QuaternionT conjugate() const { return QuaternionT(-x, -y, -z, w); }

    // This = a . b (Hamilton product: b's rotation first, then a's).
    QuaternionT& multiplyQuaternions(const QuaternionT& a, const QuaternionT& b) {
        T nx = a.x * b.w + a.w * b.x + a.y * b.z - a.z * b.y;
        T ny = a.y * b.w + a.w * b.y + a.z * b.x - a.x * b.z;
        T nz = a.z * b.w + a.w * b.z + a.x * b.y - a.y * b.x;
        T nw = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
        set(nx, ny, nz, nw);
        return *this;
    }
    QuaternionT operator*(const QuaternionT& o) const {
        return QuaternionT().multiplyQuaternions(*this, o);
    }

    // The rotation of the Euler angles in the Euler's order. Order 0 gives (0, 0, 0, 0); an
    // unknown order leaves the quaternion unchanged.
    QuaternionT& setWithEuler(const EulerT<T>& e);
    // The rotation part of m, which must hold a pure rotation (no scale).
    QuaternionT& setWithMat4(const Mat4T<T>& m);

    // Spherical interpolation from this toward q by t, the shorter way round.
    QuaternionT& slerp(const QuaternionT& q, T t);
    // a slerped toward b by t; a itself when the two are identical.
    static QuaternionT lerp(const QuaternionT& a, const QuaternionT& b, T t) {
        if (a == b) return a;
        QuaternionT r = a;
        r.slerp(b, t);
        return r;
    }
};

template <typename T>
QuaternionT<T>& QuaternionT<T>::setWithEuler(const EulerT<T>& e) {
    // Half-angle sines and cosines in double, products in T.
    const T c1 = static_cast<T>(std::cos(static_cast<double>(e.x) / 2.0));
    const T s1 = static_cast<T>(std::sin(static_cast<double>(e.x) / 2.0));
    const T c2 = static_cast<T>(std::cos(static_cast<double>(e.y) / 2.0));
    const T s2 = static_cast<T>(std::sin(static_cast<double>(e.y) / 2.0));
    const T c3 = static_cast<T>(std::cos(static_cast<double>(e.z) / 2.0));
    const T s3 = static_cast<T>(std::sin(static_cast<double>(e.z) / 2.0));
    const T a = s1 * c2 * c3, b = c1 * s2 * s3;  // x terms
    const T c = c1 * s2 * c3, d = s1 * c2 * s3;  // y terms
    const T f = c1 * c2 * s3, g = s1 * s2 * c3;  // z terms
    const T h = c1 * c2 * c3, k = s1 * s2 * s3;  // w terms
    switch (e.order) {
        case 0:
            set(0, 0, 0, 0);
            break;
        case 1:
            set(a + b, c - d, f + g, h - k);
            break;  // XYZ
        case 2:
            set(a + b, c + d, f - g, h - k);
            break;  // YZX
        case 3:
            set(a - b, c + d, f + g, h - k);
            break;  // ZXY
        case 4:
            set(a - b, c - d, f + g, h + k);
            break;  // XZY
        case 5:
            set(a + b, c - d, f - g, h + k);
            break;  // YXZ
        case 6:
            set(a - b, c + d, f - g, h + k);
            break;  // ZYX
        default:
            break;
    }
    return *this;
}

template <typename T>
QuaternionT<T>& QuaternionT<T>::setWithMat4(const Mat4T<T>& mat) {
    // m(i, j): row i, column j, counted from 1.
    auto m = [&mat](int i, int j) { return mat.elements[4 * (j - 1) + (i - 1)]; };
    const T trace = m(1, 1) + m(2, 2) + m(3, 3);
    if (trace > 0) {
        T s = static_cast<T>(0.5) / std::sqrt(trace + 1);
        set((m(3, 2) - m(2, 3)) * s, (m(1, 3) - m(3, 1)) * s, (m(2, 1) - m(1, 2)) * s,
            static_cast<T>(0.25) / s);
    } else if (m(1, 1) > m(2, 2) && m(1, 1) > m(3, 3)) {
        T s = 2 * std::sqrt(1 + m(1, 1) - m(2, 2) - m(3, 3));
        set(static_cast<T>(0.25) * s, (m(1, 2) + m(2, 1)) / s, (m(1, 3) + m(3, 1)) / s,
            (m(3, 2) - m(2, 3)) / s);
    } else if (m(2, 2) > m(3, 3)) {
        T s = 2 * std::sqrt(1 + m(2, 2) - m(1, 1) - m(3, 3));
        set((m(1, 2) + m(2, 1)) / s, static_cast<T>(0.25) * s, (m(2, 3) + m(3, 2)) / s,
            (m(1, 3) - m(3, 1)) / s);
    } else {
        T s = 2 * std::sqrt(1 + m(3, 3) - m(1, 1) - m(2, 2));
        set((m(1, 3) + m(3, 1)) / s, (m(2, 3) + m(3, 2)) / s, static_cast<T>(0.25) * s,
            (m(2, 1) - m(1, 2)) / s);
    }
    return *this;
}

template <typename T>
QuaternionT<T>& QuaternionT<T>::slerp(const QuaternionT& q, T t) {
    // Below this the two rotations are too close for a stable sin(theta) division.
    constexpr T kNearlyParallel = static_cast<T>(1.1920929e-6f);
    const T d = dot(q);
    const T absD = std::fabs(d);
    const T u = 1 - t;
    QuaternionT r;
    if (1 - absD < kNearlyParallel) {
        const T sign = d < 0 ? -1 : 1;
        r.set(sign * x * u + q.x * t, sign * y * u + q.y * t, sign * z * u + q.z * t,
              sign * w * u + q.w * t);
    } else {
        T cosTheta = absD / std::sqrt(lengthSquare() * q.lengthSquare());
        if (cosTheta > 1) cosTheta = 1;
        const T theta = std::acos(cosTheta);
        const T sinTheta = std::sin(theta);
        if (sinTheta < kNearlyParallel) {
            r.set(x * u + q.x * t, y * u + q.y * t, z * u + q.z * t, w * u + q.w * t);
        } else {
            const T wa = std::sin(u * theta) / sinTheta;
            T wb = std::sin(t * theta) / sinTheta;
            if (d < 0) wb = -wb;
            r.set(x * wa + q.x * wb, y * wa + q.y * wb, z * wa + q.z * wb, w * wa + q.w * wb);
        }
    }
    *this = r.normalize();
    return *this;
}

using Quaternionf = QuaternionT<float>;

}  // namespace Tolvane::Core

#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/Mat4T.h"
