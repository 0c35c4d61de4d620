// Insets of a frame in two groups of four, each two along y (a0, a1) then two along x (a2, a3):
// scale grows a size by the difference of the groups.
#pragma once

#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

struct StretchInfo {
    float a[4] = {0, 0, 0, 0};
    float b[4] = {0, 0, 0, 0};

    // Worked example: A = (10, 10, 20, 20), B = 0 and size (100, 50) give (140, 70), offset
    // (20, 10).
    void scale(const Vec2T<float>& size, Vec2T<float>& outSize, Vec2T<float>& outOffset) const {
        outSize.x = size.x + (a[2] - b[2]) + (a[3] - b[3]);
        outSize.y = size.y + (a[0] - b[0]) + (a[1] - b[1]);
        outOffset = Vec2T<float>(a[2] - b[2], a[0] - b[0]);
    }
};

}  // namespace Tolvane::Core
