// An axis-aligned rectangle: origin x, y and size width, height.
#pragma once

#include <algorithm>
#include <cmath>

#include "Render/Foundation/Math/MathConstants.h"

namespace Tolvane::Core {

template <typename T>
struct RectT {
    T x = 0;
    T y = 0;
    T width = 0;
    T height = 0;

    constexpr RectT() = default;
    constexpr RectT(T x_, T y_, T w, T h) : x(x_), y(y_), width(w), height(h) {}

    void set(T x_, T y_, T w, T h) {
        x = x_;
        y = y_;
        width = w;
        height = h;
    }
    T right() const { return x + width; }
    T bottom() const { return y + height; }

    // True when all four fields differ by at most 1e-6.
    bool operator==(const RectT& o) const {
        const T e = static_cast<T>(kMathEpsilon);
        return std::fabs(x - o.x) <= e && std::fabs(y - o.y) <= e &&
               std::fabs(width - o.width) <= e && std::fabs(height - o.height) <= e;
    }
    bool operator!=(const RectT& o) const { return !(*this == o); }

    // The bounding rectangle of both. Corners are compared and taken in single precision, also
    // for the double form, and widened back.
    RectT& unite(const RectT& o) {
        const float minX = std::min(static_cast<float>(x), static_cast<float>(o.x));
        const float minY = std::min(static_cast<float>(y), static_cast<float>(o.y));
        const float maxX =
            std::max(static_cast<float>(x + width), static_cast<float>(o.x + o.width));
        const float maxY =
            std::max(static_cast<float>(y + height), static_cast<float>(o.y + o.height));
        x = static_cast<T>(minX);
        y = static_cast<T>(minY);
        width = static_cast<T>(maxX) - x;
        height = static_cast<T>(maxY) - y;
        return *this;
    }
};

using Rectf = RectT<float>;
using Rectd = RectT<double>;

}  // namespace Tolvane::Core
