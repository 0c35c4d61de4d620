// The signed distance field of the layer styler: for every pixel of the input picture the
// distance to the outline of its shape (alpha >= 0.1) over a limit, negative inside the shape
// and positive outside, computed by jump flooding:
//
//   - seed pass: the outline pixels (inside, with a 4-neighbour outside, one flood pixel away)
//     store their own coordinate; every pixel keeps its inside flag;
//   - flood passes at steps 2^n .. 1, n from the pass-count rule at least kMinIterations;
//   - output pass: distance / limit, signed by the inside flag, in r, g and b (alpha 1); the
//     limit is maxDist layer pixels in flood pixels, so maxDist layer pixels read 1.0;
//   - smoothing: the separable Gaussian of the smooth size when >= 1.
//
// Quality is the downsample factor (taken into 1..4). A picture without any outline pixel gives
// no seed: every pixel reads far away, positive outside and negative inside. The flood needs
// half-float targets: draw answers false (log line) without them. A plain object owned by the
// styler; drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/DistanceField/JumpFlood.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class GaussianBlurRender;

class SDFRender {
public:
    // The fewest flood levels of this field.
    static constexpr int kMinIterations = 3;
    // The smallest distance limit, in flood pixels, so that the output never divides by zero.
    static constexpr float kMinDistanceLimit = 1e-3f;

    explicit SDFRender(RenderPassOwner* layer);
    ~SDFRender();
    SDFRender(const SDFRender&) = delete;
    SDFRender& operator=(const SDFRender&) = delete;

    // size: the layer size in layer pixels; quality: the downsample factor; maxDist: layer pixels
    // that map to 1.0; smooth: blur size in pixels (below 1 no blur).
    bool draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size, int quality,
              float maxDist, float smooth);

    const std::shared_ptr<GLTexture>& readTexture() const { return mPair.readTexture(); }
    const std::shared_ptr<GLTexture>& writeTexture() const { return mPair.writeTexture(); }
    const Vec2i& floodSize() const { return mPair.size(); }
    // n of the last draw (it ran n + 1 flood passes) and its distance limit in flood pixels.
    int iterations() const { return mIterations; }
    float distanceLimit() const { return mDistanceLimit; }

    void unprepare();

private:
    RenderPassOwner* mLayer;
    EffectPass mSeed;
    EffectPass mFlood;
    EffectPass mOutput;
    std::unique_ptr<GaussianBlurRender> mBlur;
    JumpFloodPair mPair;
    int mIterations = 4;
    float mDistanceLimit = 0.0f;
};

}  // namespace Tolvane::Core
