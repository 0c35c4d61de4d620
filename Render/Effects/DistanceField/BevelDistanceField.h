// The height map of the 3D bevel: every pixel's distance to the nearest transparent pixel (alpha
// below 0.01), found by jump flooding on a copy reduced by the downsample factor, becomes a height
// in red and green: pow(distance / limit, gamma exponent) rising smoothly from the start clip to
// 1 (0 at the transparent edge, 1 at the end distance and beyond). Blue is 1; alpha is the
// height's coverage past the edge clip (soft over the edge feather) times the picture's alpha,
// so transparent pixels keep height 0 and alpha 0. The bevel's blur (BevelGaussianBlurRender)
// smooths it when smooth >= 1. Coordinates are stored as plain half floats: without half-float
// targets draw answers false. A plain object owned by the bevel; drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/DistanceField/JumpFlood.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class BevelGaussianBlurRender;

class BevelDistanceField {
public:
    explicit BevelDistanceField(RenderPassOwner* layer);
    ~BevelDistanceField();
    BevelDistanceField(const BevelDistanceField&) = delete;
    BevelDistanceField& operator=(const BevelDistanceField&) = delete;

    // size: the picture in layer pixels; endDistance: layer pixels of height 1 (at least
    // kMinDistanceLimit flood pixels); gamma: the exponent (1 / Gamma); startClip: the fraction
    // below which the height is 0; edgeClip, edgeFeather: the coverage's edge.
    bool draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size, int downsample,
              int iterations, float endDistance, float smooth, float gamma, float startClip,
              float edgeClip, float edgeFeather);

    const std::shared_ptr<GLTexture>& readTexture() const { return mPair.readTexture(); }
    const std::shared_ptr<GLTexture>& writeTexture() const { return mPair.writeTexture(); }
    const Vec2i& floodSize() const { return mPair.size(); }
    void unprepare();

    static constexpr float kMinDistanceLimit = 1e-3f;

private:
    RenderPassOwner* mLayer;
    EffectPass mSeed;
    EffectPass mFlood;
    EffectPass mOutput;
    std::unique_ptr<BevelGaussianBlurRender> mBlur;
    JumpFloodPair mPair;
};

}  // namespace Tolvane::Core
