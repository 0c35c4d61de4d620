// One picture blurred into a chain of levels: level 0 at full size through the luma-threshold
// Gaussian (so the pyramid holds the blurred bright parts), each further level at half the size
// of the one before (sides rounded up, at least 1) and blurred from it with a stronger Gaussian.
// The glow merges the levels; a plain object owned by its user.
//
// Contract (frozen): GaussianBlurPyramid(layer, width, height, maxLevel, numLayer) builds the
// level renderers and textures for a level-0 size in pixels: with e the halvings until the larger
// side reaches 1 (the smallest e with 2^e >= side), the pyramid holds min(maxLevel < e ?
// maxLevel : e - 1, numLayer) levels (1920 x 1080, 10, 5: five levels down to 120 x 68; sides of
// 2 pixels or less: none). createPyramid(input, baseBlur, threshold) draws every level (level i
// blurred with size baseBlur + 1 + i; level 0 multiplies colour by alpha before the luma test
// keeps texels above 1 - threshold) and answers false, drawing nothing, when there is no level
// or a level texture could not be had; blurTexs() are the level textures, level 0 first, in the
// input's orientation. The owner builds a new pyramid when its size changes. Drawing thread of
// the tree only.
#pragma once

#include <memory>
#include <vector>

#include "Render/Effects/Common/GaussianBlurRender.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

class GaussianBlurPyramid {
public:
    // The level sizes the constructor builds.
    static std::vector<Vec2i> LevelSizes(int width, int height, int maxLevel, int numLayer);

    GaussianBlurPyramid(RenderPassOwner* layer, int width, int height, int maxLevel, int numLayer);
    virtual ~GaussianBlurPyramid();
    GaussianBlurPyramid(const GaussianBlurPyramid&) = delete;
    GaussianBlurPyramid& operator=(const GaussianBlurPyramid&) = delete;

    bool createPyramid(const std::shared_ptr<GLTexture>& input, int baseBlur, float threshold);

    const std::vector<std::shared_ptr<GLTexture>>& blurTexs() const { return mTextures; }
    int numLayer() const { return static_cast<int>(mSizes.size()); }
    int width() const { return mWidth; }
    int height() const { return mHeight; }

private:
    int mWidth;
    int mHeight;
    RenderPassOwner* mLayer;
    std::vector<Vec2i> mSizes;
    std::vector<std::unique_ptr<GaussianBlurRender>> mRenders;
    std::vector<std::shared_ptr<GLTexture>> mTextures;
};

}  // namespace Tolvane::Core
