// The projection of effects that draw their own geometry in layer pixels (corner pin, Bezier
// warp, reflect): an orthographic box of the viewport's size centred on the origin, y up, near -1
// and far 100. Their vertex stages centre top-left-origin pixels themselves. Rebuilt only when the
// viewport changes.
#pragma once

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

class PixelProjection {
public:
    // The matrix for the viewport (pixels); the identity for a viewport with a side of 0 or less.
    const Mat4T<float>& forViewport(const Vec2i& viewport) {
        if (viewport == mViewport) return mMatrix;
        mViewport = viewport;
        mMatrix.setIdentity();
        if (viewport.x > 0 && viewport.y > 0) {
            mMatrix.elements[0] = 2.0f / static_cast<float>(viewport.x);
            mMatrix.elements[5] = 2.0f / static_cast<float>(viewport.y);
            mMatrix.elements[10] = -2.0f / 101.0f;
            mMatrix.elements[14] = -99.0f / 101.0f;
        }
        return mMatrix;
    }

private:
    Mat4T<float> mMatrix;
    Vec2i mViewport;
};

}  // namespace Tolvane::Core
