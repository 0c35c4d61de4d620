// The lens blur's sampling picture: the input copied at a resolution reduced by the step (1 to
// 4), centred around zero, into a half-float texture whose rows are then turned into inclusive
// prefix sums by log-step passes (each adds the texel 2^level columns to the left). The sum of
// any run of a row is then two reads. Needs half-float textures the GL can draw into. A plain
// object owned by the lens blur; its two textures stay from frame to frame while the size stays.
// Drawing thread only.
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

    explicit CameraBlurJumpFoldBlur(RenderPassOwner* layer);

    // The number of levels that sums runs of length columns (after the step): the first i with
    // 2^i >= ceil(length / step), at most kMaxLevels.
    static int CalculateJFAIteration(int length, int step);

    // Builds the row sums of input at size (pixels) reduced by step; length is the longest run
    // to cover. False when a texture or a program could not be had.
    bool draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size, int length,
              int step);
    // The result of the last draw.
    const std::shared_ptr<GLTexture>& readTexture() const { return mTextures[1 - mWrite]; }
    const Vec2i& scanSize() const { return mScanSize; }
    int step() const { return mStep; }

private:
    RenderPassOwner* mLayer;
    EffectPass mCopy;
    EffectPass mScan;
    Vec2i mScanSize;
    std::shared_ptr<GLTexture> mTextures[2];
    int mWrite = 0;
    int mStep = 1;
};

}  // namespace Tolvane::Core
