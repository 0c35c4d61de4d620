// A 4x4 float matrix stored column by column, as GL expects: element (row i, column j), counted
// from 0, is elements[4 * j + i]; the translation is elements 12, 13 and 14. The default is the
// identity. The layer transform is composed from anchor, position, rotation and scale in that
// order: a point p maps to position + R . S . (p - anchor).
#pragma once

#include <cmath>

#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Math/Vec4T.h"

namespace Tolvane::Core {

template <typename T>
struct Mat4T {
    T elements[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    constexpr Mat4T() = default;

    void setIdentity() { *this = Mat4T(); }
    // Sixteen values in column order.
    void set(const T* columnMajor) {
        for (int i = 0; i < 16; ++i) elements[i] = columnMajor[i];
    }
    T* data() { return elements; }
    const T* data() const { return elements; }
    // Row and column counted from 0.
    T& at(int row, int col) { return elements[4 * col + row]; }
    T at(int row, int col) const { return elements[4 * col + row]; }

    bool operator==(const Mat4T& o) const {
        for (int i = 0; i < 16; ++i) {
            if (elements[i] != o.elements[i]) return false;
        }
        return true;
    }
    bool operator!=(const Mat4T& o) const { return !(*this == o); }

    // M . v
    Vec4T<T> mult(const Vec4T<T>& v) const {
        const T* e = elements;
        return Vec4T<T>(e[0] * v.x + e[4] * v.y + e[8] * v.z + e[12] * v.w,
                        e[1] * v.x + e[5] * v.y + e[9] * v.z + e[13] * v.w,
                        e[2] * v.x + e[6] * v.y + e[10] * v.z + e[14] * v.w,
                        e[3] * v.x + e[7] * v.y + e[11] * v.z + e[15] * v.w);
    }
    // The first three components of M . (v, 1), without the perspective division.
    Vec3T<T> mult(const Vec3T<T>& v) const {
        const T* e = elements;
        return Vec3T<T>(e[0] * v.x + e[4] * v.y + e[8] * v.z + e[12],
                        e[1] * v.x + e[5] * v.y + e[9] * v.z + e[13],
                        e[2] * v.x + e[6] * v.y + e[10] * v.z + e[14]);
    }
    // M . (v, 1) divided by its w.
    Vec3T<T> multAndProject(const Vec3T<T>& v) const {
        Vec4T<T> r = mult(Vec4T<T>(v.x, v.y, v.z, 1));
        return Vec3T<T>(r.x / r.w, r.y / r.w, r.z / r.w);
    }

    // out = a . b; out may be a or b.
    static void mult(const Mat4T& a, const Mat4T& b, Mat4T& out) {
        T r[16];
        for (int col = 0; col < 4; ++col) {
            for (int row = 0; row < 4; ++row) {
                r[4 * col + row] = a.elements[row] * b.elements[4 * col] +
                                   a.elements[4 + row] * b.elements[4 * col + 1] +
                                   a.elements[8 + row] * b.elements[4 * col + 2] +
                                   a.elements[12 + row] * b.elements[4 * col + 3];
            }
        }
        out.set(r);
    }
    Mat4T operator*(const Mat4T& o) const {
        Mat4T r;
        mult(*this, o, r);
        return r;
    }

    T determinant() const {
        Minors mi(*this);
        return mi.det();
    }

    // The inverse, or the identity when the determinant is exactly 0.
    Mat4T inverted() const {
        Mat4T out;
        getInverse(out);
        return out;
    }

    // Writes the inverse and returns true; a matrix whose determinant is exactly 0 has none, and
    // out becomes the identity.
    bool getInverse(Mat4T& out) const {
        Minors mi(*this);
        const T det = mi.det();
        if (det == 0) {
            out.setIdentity();
            return false;
        }
        auto a = [this](int row, int col) { return at(row, col); };
        T r[16];
        auto put = [&r](int row, int col, T v) { r[4 * col + row] = v; };
        put(0, 0, a(1, 1) * mi.c5 - a(1, 2) * mi.c4 + a(1, 3) * mi.c3);
        put(0, 1, -a(0, 1) * mi.c5 + a(0, 2) * mi.c4 - a(0, 3) * mi.c3);
        put(0, 2, a(3, 1) * mi.s5 - a(3, 2) * mi.s4 + a(3, 3) * mi.s3);
        put(0, 3, -a(2, 1) * mi.s5 + a(2, 2) * mi.s4 - a(2, 3) * mi.s3);
        put(1, 0, -a(1, 0) * mi.c5 + a(1, 2) * mi.c2 - a(1, 3) * mi.c1);
        put(1, 1, a(0, 0) * mi.c5 - a(0, 2) * mi.c2 + a(0, 3) * mi.c1);
        put(1, 2, -a(3, 0) * mi.s5 + a(3, 2) * mi.s2 - a(3, 3) * mi.s1);
        put(1, 3, a(2, 0) * mi.s5 - a(2, 2) * mi.s2 + a(2, 3) * mi.s1);
        put(2, 0, a(1, 0) * mi.c4 - a(1, 1) * mi.c2 + a(1, 3) * mi.c0);
        put(2, 1, -a(0, 0) * mi.c4 + a(0, 1) * mi.c2 - a(0, 3) * mi.c0);
        put(2, 2, a(3, 0) * mi.s4 - a(3, 1) * mi.s2 + a(3, 3) * mi.s0);
        put(2, 3, -a(2, 0) * mi.s4 + a(2, 1) * mi.s2 - a(2, 3) * mi.s0);
        put(3, 0, -a(1, 0) * mi.c3 + a(1, 1) * mi.c1 - a(1, 2) * mi.c0);
        put(3, 1, a(0, 0) * mi.c3 - a(0, 1) * mi.c1 + a(0, 2) * mi.c0);
        put(3, 2, -a(3, 0) * mi.s3 + a(3, 1) * mi.s1 - a(3, 2) * mi.s0);
        put(3, 3, a(2, 0) * mi.s3 - a(2, 1) * mi.s1 + a(2, 2) * mi.s0);
        const T inv = 1 / det;
        for (T& v : r) v *= inv;
        out.set(r);
        return true;
    }

    // The rotation matrix of q; translation and the last row become (0, 0, 0, 1).
    Mat4T& setWithQuaternion(const QuaternionT<T>& q) {
        const T x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
        const T xx = q.x * x2, xy = q.x * y2, xz = q.x * z2;
        const T yy = q.y * y2, yz = q.y * z2, zz = q.z * z2;
        const T wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
        T* e = elements;
        e[0] = 1 - (yy + zz);
        e[1] = xy + wz;
        e[2] = xz - wy;
        e[3] = 0;
        e[4] = xy - wz;
        e[5] = 1 - (xx + zz);
        e[6] = yz + wx;
        e[7] = 0;
        e[8] = xz + wy;
        e[9] = yz - wx;
        e[10] = 1 - (xx + yy);
        e[11] = 0;
        e[12] = 0;
        e[13] = 0;
        e[14] = 0;
        e[15] = 1;
        return *this;
    }

    // M = M . T(x, y, z)
    Mat4T& translate(T x, T y, T z) {
        for (int row = 0; row < 4; ++row) {
            elements[12 + row] += elements[row] * x + elements[4 + row] * y + elements[8 + row] * z;
        }
        return *this;
    }
    Mat4T& translate(const Vec3T<T>& v) { return translate(v.x, v.y, v.z); }

    // M = M . S(x, y, z): columns 0 to 2 multiplied.
    Mat4T& scale(T x, T y, T z) {
        for (int row = 0; row < 4; ++row) {
            elements[row] *= x;
            elements[4 + row] *= y;
            elements[8 + row] *= z;
        }
        return *this;
    }
    Mat4T& scale(const Vec3T<T>& v) { return scale(v.x, v.y, v.z); }

    // M = M . Rz(radians)
    Mat4T& rotateZ(T radians) {
        const T c = std::cos(radians);
        const T s = std::sin(radians);
        for (int row = 0; row < 4; ++row) {
            const T c0 = elements[row];
            const T c1 = elements[4 + row];
            elements[row] = c * c0 + s * c1;
            elements[4 + row] = -s * c0 + c * c1;
        }
        return *this;
    }

    // Sets the rotation part only: z = normalise(eye - target), x = normalise(up x z),
    // y = z x x. Degenerate input falls back through the zero-vector rule of Vec3T::setLength.
    Mat4T& setLookAt(const Vec3T<T>& eye, const Vec3T<T>& target, const Vec3T<T>& up) {
        Vec3T<T> z = (eye - target).normalize();
        Vec3T<T> x = up.cross(z).normalize();
        Vec3T<T> y = z.cross(x);
        setColumn3(0, x);
        setColumn3(1, y);
        setColumn3(2, z);
        return *this;
    }

    // M = T(position) . R . S . T(-anchor)
    Mat4T& compose(const Vec3T<T>& anchor, const Vec3T<T>& position, const QuaternionT<T>& rotation,
                   const Vec3T<T>& scaleBy) {
        setWithQuaternion(rotation);
        const Vec3T<T> shift = rotate3(anchor * scaleBy);
        elements[12] = position.x - shift.x;
        elements[13] = position.y - shift.y;
        elements[14] = position.z - shift.z;
        scaleColumns(scaleBy);
        return *this;
    }
    // M = T(position) . R . S
    Mat4T& compose(const Vec3T<T>& position, const QuaternionT<T>& rotation,
                   const Vec3T<T>& scaleBy) {
        setWithQuaternion(rotation);
        scaleColumns(scaleBy);
        elements[12] = position.x;
        elements[13] = position.y;
        elements[14] = position.z;
        return *this;
    }

    // Inverse of the three-argument compose. The x scale is negative when the determinant is; a
    // zero scale comes back as 1e-6 so that the rotation can still be divided out.
    void decompose(Vec3T<T>& position, QuaternionT<T>& rotation, Vec3T<T>& scaleOut) const {
        position.set(elements[12], elements[13], elements[14]);
        decomposeLinear(rotation, scaleOut);
    }
    // Inverse of the four-argument compose for the given anchor.
    void decompose(const Vec3T<T>& anchor, Vec3T<T>& position, QuaternionT<T>& rotation,
                   Vec3T<T>& scaleOut) const {
        position = Vec3T<T>(elements[12], elements[13], elements[14]) + linear3(anchor);
        decomposeLinear(rotation, scaleOut);
    }

private:
    // The 2x2 minors of the upper two and lower two rows, shared by determinant and inverse.
    struct Minors {
        T s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
        explicit Minors(const Mat4T& m) {
            auto a = [&m](int row, int col) { return m.at(row, col); };
            s0 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
            s1 = a(0, 0) * a(1, 2) - a(0, 2) * a(1, 0);
            s2 = a(0, 0) * a(1, 3) - a(0, 3) * a(1, 0);
            s3 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
            s4 = a(0, 1) * a(1, 3) - a(0, 3) * a(1, 1);
            s5 = a(0, 2) * a(1, 3) - a(0, 3) * a(1, 2);
            c0 = a(2, 0) * a(3, 1) - a(2, 1) * a(3, 0);
            c1 = a(2, 0) * a(3, 2) - a(2, 2) * a(3, 0);
            c2 = a(2, 0) * a(3, 3) - a(2, 3) * a(3, 0);
            c3 = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
            c4 = a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1);
            c5 = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
        }
        T det() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
    };

    Vec3T<T> column3(int col) const {
        return Vec3T<T>(elements[4 * col], elements[4 * col + 1], elements[4 * col + 2]);
    }
    void setColumn3(int col, const Vec3T<T>& v) {
        elements[4 * col] = v.x;
        elements[4 * col + 1] = v.y;
        elements[4 * col + 2] = v.z;
    }
    // Upper 3x3 times v.
    Vec3T<T> linear3(const Vec3T<T>& v) const {
        return column3(0) * v.x + column3(1) * v.y + column3(2) * v.z;
    }
    Vec3T<T> rotate3(const Vec3T<T>& v) const { return linear3(v); }

    void scaleColumns(const Vec3T<T>& s) {
        const T f[3] = {s.x, s.y, s.z};
        for (int col = 0; col < 3; ++col) {
            if (f[col] == 1) continue;
            for (int row = 0; row < 4; ++row) elements[4 * col + row] *= f[col];
        }
    }

    void decomposeLinear(QuaternionT<T>& rotation, Vec3T<T>& scaleOut) const {
        // Replaces a zero scale so that the rotation columns can still be divided by it.
        constexpr T kZeroScale = static_cast<T>(1e-6f);
        T sx = column3(0).length();
        const T sy0 = column3(1).length();
        const T sz0 = column3(2).length();
        if (determinant() < 0) sx = -sx;
        const T s[3] = {sx == 0 ? kZeroScale : sx, sy0 == 0 ? kZeroScale : sy0,
                        sz0 == 0 ? kZeroScale : sz0};
        Mat4T r;
        for (int col = 0; col < 3; ++col) r.setColumn3(col, column3(col) / s[col]);
        rotation.setWithMat4(r);
        scaleOut.set(s[0], s[1], s[2]);
    }
};

template <typename T>
inline Vec4T<T> operator*(const Mat4T<T>& m, const Vec4T<T>& v) {
    return m.mult(v);
}

using Mat4f = Mat4T<float>;

}  // namespace Tolvane::Core

#include "Render/Foundation/Math/EulerT.h"
