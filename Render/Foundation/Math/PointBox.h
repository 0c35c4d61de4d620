// The box around points added one by one: the least and greatest x and y seen (all zero while
// none is).
#pragma once

#include <algorithm>

namespace Tolvane::Core {

struct PointBox {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;

    void add(double x, double y) {
        minX = any ? std::min(minX, x) : x;
        minY = any ? std::min(minY, y) : y;
        maxX = any ? std::max(maxX, x) : x;
        maxY = any ? std::max(maxY, y) : y;
        any = true;
    }
};

}  // namespace Tolvane::Core
