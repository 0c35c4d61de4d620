// The part of a precomposition that can reach the picture of the composition showing it: where
// its layer's rectangle, placed by the layer's 2D transform, meets the part of the parent the
// parent's picture holds. A precomposition declared far larger than what shows of it (a 20000 x
// 20000 one holding a ring about its centre, shown in a 360 x 360 output) then draws pictures of
// the part seen, not of its whole size.
//
// The window is in pixels of the precomposition's whole picture as it would be drawn (its size
// at its draw scale and the tree's resolution ratio), counted from its top-left corner as the
// composition's y runs (not GL's rows). Its edges are whole pixels of that picture, so the window
// samples exactly the texels the whole picture would; it is grown by kMarginPixels of both
// pictures beyond what is seen, so that filtering and the rim a turned layer's edge is smoothed
// with read what they would read in the whole picture, and its size is rounded up to kSizeStep
// pixels, so that a layer moving over the frames keeps pictures of one size the pool can reuse.
#pragma once

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

class CompWindow {
public:
    CompWindow() = delete;

    static constexpr int kMarginPixels = 2;
    static constexpr int kSizeStep = 16;

    struct Figures {
        // The precomposition's size in its own units, and its whole picture's size in pixels.
        Vec2T<float> size;
        Vec2i drawn;
        // The layer's transform: precomposition units to parent units. Only x and y of points
        // with z = 0 are used; it must not divide by w (a 2D layer's).
        Mat4T<float> placement;
        // The part of the parent its picture holds (parent units), and the parent picture's
        // pixels per unit.
        RectT<float> parentView;
        Vec2T<float> parentPixelsPerUnit;
    };

    // The window of the whole picture (top-left origin) the precomposition's pictures need hold:
    // the whole picture when the window would be as large, one pixel at its corner when nothing
    // of it can reach the parent's picture (its layer lies beyond it, or is flattened to a
    // line).
    static PixelBox Needed(const Figures& figures);

    // The part of the precomposition (its units) a window of its whole picture holds.
    static RectT<float> Units(const PixelBox& window, const Vec2T<float>& size, const Vec2i& drawn);

    // The orthographic projection that maps view (units; y down) onto clip space as a
    // composition's own projection maps the whole of it: x from -1 at the left edge to 1 at the
    // right, y from -1 at the top to 1 at the bottom (the vertex stages negate y), z from -1 to
    // 100 onto -1 to 1.
    static Mat4T<float> Projection(const RectT<float>& view);
};

}  // namespace Tolvane::Core
