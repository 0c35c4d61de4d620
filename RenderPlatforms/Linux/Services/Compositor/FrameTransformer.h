// Draws a decoded video frame through an affine transform into a picture of the output size,
// with bilinear filtering, on the CPU: the step that fits the input to the compositor's render
// size (and turns rotated clips upright). Where no source pixel lands the output is opaque black.
// The transform maps stored source pixels to output pixels, origin at the top left, y down.
//
// Keeps no per-frame allocations once the output picture has its size. Not thread-safe.
#pragma once

#include "RenderPlatforms/Linux/Services/Compositor/AffineTransform.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

class FrameTransformer {
public:
    // False for a degenerate transform or an output size below 1.
    bool configure(const AffineTransform& transform, int outputWidth, int outputHeight);

    // True when frames of the given size pass unchanged (identity and the same size), so the
    // caller may use the decoded frame itself.
    bool passesUnchanged(int sourceWidth, int sourceHeight) const;

    // Draws src into dst (allocated to the output size with src's format). False when dst
    // cannot be allocated or src is empty.
    bool draw(const PixelBuffer& src, PixelBuffer& dst) const;

    int outputWidth() const { return mWidth; }
    int outputHeight() const { return mHeight; }

private:
    AffineTransform mTransform;
    AffineTransform mInverse;
    int mWidth = 0;
    int mHeight = 0;
};

}  // namespace Tolvane::Core
