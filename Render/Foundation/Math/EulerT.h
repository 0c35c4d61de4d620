// Euler angles in radians with a rotation order. The matrix of an order is the rotation for
// column vectors, e.g. XYZ is Rx . Ry . Rz. Layer rotations always use XYZ (code 1): After
// Effects' X, Y and Z rotation and orientation, in degrees, become an EulerT of order 1.
#pragma once

#include <cmath>
#include <cstdint>

namespace Tolvane::Core {

template <typename T>
struct Mat4T;

template <typename T>
struct EulerT {
    enum RotationOrder : int32_t {
        // In setWithMat4: keep the current order. In QuaternionT::setWithEuler: the zero
        // quaternion.
        ORDER_NONE = 0,
        XYZ = 1,
        YZX = 2,
        ZXY = 3,
        XZY = 4,
        YXZ = 5,
        ZYX = 6,
    };

    T x = 0;
    T y = 0;
    T z = 0;
    int32_t order = XYZ;

    constexpr EulerT() = default;
    constexpr EulerT(T x_, T y_, T z_, int32_t order_ = XYZ) : x(x_), y(y_), z(z_), order(order_) {}

    void set(T x_, T y_, T z_) {
        x = x_;
        y = y_;
        z = z_;
    }

    // The angles of the rotation part of m for the given order (0: the current order). Away
    // from gimbal lock this is the inverse of QuaternionT::setWithEuler for the same order; at
    // gimbal lock one outer angle is set to 0 and the other absorbs the rotation. An order above
    // 6 is stored and the angles are left unchanged.
    EulerT& setWithMat4(const Mat4T<T>& m, int32_t newOrder = ORDER_NONE);
};

template <typename T>
EulerT<T>& EulerT<T>::setWithMat4(const Mat4T<T>& mat, int32_t newOrder) {
    // Past this the middle angle is at +-90 degrees and the outer two share one axis.
    constexpr T kGimbal = static_cast<T>(0.99999899f);
    auto m = [&mat](int i, int j) { return mat.elements[4 * (j - 1) + (i - 1)]; };
    auto clampedAsin = [](T v) { return std::asin(v < -1 ? -1 : (v > 1 ? 1 : v)); };
    if (newOrder != ORDER_NONE) order = newOrder;
    switch (order) {
        case XYZ:
            y = clampedAsin(m(1, 3));
            if (std::fabs(m(1, 3)) < kGimbal) {
                x = std::atan2(-m(2, 3), m(3, 3));
                z = std::atan2(-m(1, 2), m(1, 1));
            } else {
                x = std::atan2(m(3, 2), m(2, 2));
                z = 0;
            }
            break;
        case YZX:
            z = clampedAsin(m(2, 1));
            if (std::fabs(m(2, 1)) < kGimbal) {
                x = std::atan2(-m(2, 3), m(2, 2));
                y = std::atan2(-m(3, 1), m(1, 1));
            } else {
                x = 0;
                y = std::atan2(m(1, 3), m(3, 3));
            }
            break;
        case ZXY:
            x = clampedAsin(m(3, 2));
            if (std::fabs(m(3, 2)) < kGimbal) {
                y = std::atan2(-m(3, 1), m(3, 3));
                z = std::atan2(-m(1, 2), m(2, 2));
            } else {
                y = 0;
                z = std::atan2(m(2, 1), m(1, 1));
            }
            break;
        case XZY:
            z = clampedAsin(-m(1, 2));
            if (std::fabs(m(1, 2)) < kGimbal) {
                x = std::atan2(m(3, 2), m(2, 2));
                y = std::atan2(m(1, 3), m(1, 1));
            } else {
                x = std::atan2(-m(2, 3), m(3, 3));
                y = 0;
            }
            break;
        case YXZ:
            x = clampedAsin(-m(2, 3));
            if (std::fabs(m(2, 3)) < kGimbal) {
                y = std::atan2(m(1, 3), m(3, 3));
                z = std::atan2(m(2, 1), m(2, 2));
            } else {
                y = std::atan2(-m(3, 1), m(1, 1));
                z = 0;
            }
            break;
        case ZYX:
            y = clampedAsin(-m(3, 1));
            if (std::fabs(m(3, 1)) < kGimbal) {
                x = std::atan2(m(3, 2), m(3, 3));
                z = std::atan2(m(2, 1), m(1, 1));
            } else {
                x = 0;
                z = std::atan2(-m(1, 2), m(2, 2));
            }
            break;
        default:
            break;
    }
    return *this;
}

using Eulerf = EulerT<float>;

}  // namespace Tolvane::Core

#include "Render/Foundation/Math/Mat4T.h"
