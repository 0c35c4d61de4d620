// The distance from every pixel of a layer's picture to the nearest pixel of its shape (outer)
// or of its outside (inner), computed on the GPU by jump flooding at a reduced size:
//
//   - seed pass: a downsampled copy of the picture in which every seed pixel stores its own
//     coordinate (seeds: alpha >= 0.6 for the outer field, alpha < 0.6 for the inner one);
//   - flood passes at steps 2^n .. 1 (n from JumpFlood::CalculateJFAIteration): each pixel keeps
//     the nearest seed coordinate among nine taps;
//   - output pass: length(seed - pixel) / limit in r, g and b (alpha 1), where limit is the
//     distance argument in flood pixels; not clamped, so a pixel no seed reached reads huge;
//   - smoothing: the separable Gaussian (GaussianBlurRender) of the smooth size when >= 1.
//
// After draw the field is in readTexture() at floodSize(); the caller's render destination is as
// before. Coordinates are stored split over two half-float channels each (x / 256 and x mod 256):
// draw answers false, drawing nothing, when the tree cannot draw into half-float textures.
// A plain object owned by its effect; drawing thread of the tree only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/DistanceField/JumpFlood.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class GaussianBlurRender;

class DistanceField {
public:
    // kInner measures inside the shape (to the nearest pixel outside it), kOuter outside it.
    enum Type { kInner = 0, kOuter = 1 };
    // The smallest distance limit, in flood pixels, so that the output never divides by zero.
    static constexpr float kMinDistanceLimit = 1e-3f;

    explicit DistanceField(RenderPassOwner* layer);
    ~DistanceField();
    DistanceField(const DistanceField&) = delete;
    DistanceField& operator=(const DistanceField&) = delete;

    // input: the picture; size: the layer size in layer pixels; downsample: 1..4 (clamped);
    // iterations: n of the pass-count rule; distance: layer pixels that map to 1.0; smooth: blur
    // size in pixels (below 1 no blur). False (log line) when nothing could be drawn.
    bool draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size, int downsample,
              int iterations, Type type, float distance, float smooth);

    const std::shared_ptr<GLTexture>& readTexture() const { return mPair.readTexture(); }
    const std::shared_ptr<GLTexture>& writeTexture() const { return mPair.writeTexture(); }
    const Vec2i& floodSize() const { return mPair.size(); }
    // The distance limit of the last draw, in flood pixels.
    float distanceLimit() const { return mDistanceLimit; }

    // Gives back the textures and the programs and deletes the blur; the next draw makes them
    // again.
    void unprepare();

private:
    RenderPassOwner* mLayer;
    EffectPass mSeed;
    EffectPass mFlood;
    EffectPass mOutput;
    std::unique_ptr<GaussianBlurRender> mBlur;
    JumpFloodPair mPair;
    float mDistanceLimit = 1.0f;
};

}  // namespace Tolvane::Core
