// The lens blur's sampling picture: the input sampled on a grid reduced by the step (1 to 4),
// at the grid's width and the input's full height (each row the grid interpolated between its
// rows at that row's place, see CameraBlurScanCopyFragment.glsl), so that the kernel's rows fall
// on whole texels. It is a half-float texture whose rows fall into blocks of a power of two
// texels, at least 2R + 2 for the kernel's largest radius R, so that a kernel row spans at most
// two blocks. Each block is measured from its own first texel (which holds its value centred
// around zero; the others their difference to it) and turned into inclusive prefix sums by
// log-step passes (each adds the texel 2^level columns to the left within the block). The sums
// stay small whatever the width, and a uniform picture is held exactly: the sum of a run within
// a block is five reads, seven across a block's end. Every pass, and the lens blur's own, reads
// unfiltered at texel centres and interpolates in its shader, so no driver's filtering precision
// enters the sums (a filtered read at a texel's centre mixes in up to 2^-11 of a neighbour on
// llvmpipe, and the kernel multiplies a block's first texel by up to the block's length). Needs
// half-float textures the GL can draw into. A plain object owned by the lens blur; its two textures
// stay from frame to frame while the size stays. Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

class CameraBlurJumpFoldBlur {
public:
    // The most scan passes: sums over 2^11 = 2048 columns.
    static constexpr int kMaxLevels = 11;
    static constexpr int kMaxStep = 4;
    // The kernel's largest radius in scan texels (kMaxRadius of CameraBlurFragment.glsl).
    static constexpr int kMaxRadius = 64;

    explicit CameraBlurJumpFoldBlur(RenderPassOwner* layer);

    // The number of levels that sums runs of length columns (after the step): the first i with
    // 2^i >= ceil(length / step), at most kMaxLevels.
    static int CalculateJFAIteration(int length, int step);

    // The block length for a kernel of radius at most radius scan texels (capped at kMaxRadius;
    // not a positive number counts as 0): the least power of two of 2 x ceil(radius) + 2 or more.
    static int BlockSize(float radius);

    // The rows of the sampling picture for a picture height rows high at step (clamped to
    // 1..kMaxStep): the height, or more where the last grid row lies past the last row (0 for no
    // height).
    static int ScanRows(int height, int step);

    // Builds the row sums of input at size (pixels) reduced by step, in blocks for a kernel whose
    // radius is at most radius pixels. False when a texture or a program could not be had.
    bool draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size, float radius,
              int step);
    // The result of the last draw.
    const std::shared_ptr<GLTexture>& readTexture() const { return mTextures[1 - mWrite]; }
    // The sampling picture's size: the grid's width, ScanRows rows.
    const Vec2i& scanSize() const { return mScanSize; }
    int step() const { return mStep; }
    // The block length of the last draw, in scan texels.
    int blockSize() const { return mBlockSize; }

private:
    RenderPassOwner* mLayer;
    EffectPass mCopy;
    EffectPass mScan;
    Vec2i mScanSize;
    std::shared_ptr<GLTexture> mTextures[2];
    int mWrite = 0;
    int mStep = 1;
    int mBlockSize = 2;
};

}  // namespace Tolvane::Core
