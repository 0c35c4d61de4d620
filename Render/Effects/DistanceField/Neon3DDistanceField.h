// A signed distance field of a layer's picture with the colour of the nearest opaque pixel, for
// ray-marching tubes along the outline (3D neon). Two jump floods share one texture pair: the
// inside flood is seeded by the transparent pixels (alpha below 0.001), the outside flood by the
// fully opaque ones; the output texel holds
//   r     the signed distance over the limit (distance / downsample flood pixels map to 1):
//         -inside distance for opaque pixels, +outside distance for transparent ones, mixed by
//         alpha in between;
//   g b a the red, green and blue of the nearest fully opaque pixel.
// The flood runs n = max(pass-count rule, 3) levels at the downsample factor (1..4); smoothing
// with Neon3DGaussianBlurRender when the blur size times the resolution ratio is 1 or more. The
// picture is read through its flip in every pass, so an upside-down input gives the same field.
// Needs half-float targets (draw answers false otherwise). Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/DistanceField/JumpFlood.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class Neon3DGaussianBlurRender;

class Neon3DDistanceField {
public:
    // The fewest flood levels of this field.
    static constexpr int kMinIterations = 3;
    static constexpr float kMinDistanceLimit = 1e-3f;

    explicit Neon3DDistanceField(RenderPassOwner* layer);
    ~Neon3DDistanceField();
    Neon3DDistanceField(const Neon3DDistanceField&) = delete;
    Neon3DDistanceField& operator=(const Neon3DDistanceField&) = delete;

    static int CalculateJFAIteration(int distance, int downsample);

    // size: the layer size in layer pixels; distance: flood pixels times downsample that map to
    // 1.0; smooth: blur size in layer pixels.
    bool draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size, int downsample,
              float distance, float smooth);

    const std::shared_ptr<GLTexture>& readTexture() const { return mPair.readTexture(); }
    const std::shared_ptr<GLTexture>& writeTexture() const { return mPair.writeTexture(); }
    const Vec2i& floodSize() const { return mPair.size(); }
    // n of the last draw.
    int iterations() const { return mIterations; }
    void unprepare();

private:
    RenderPassOwner* mLayer;
    EffectPass mSeed;
    EffectPass mFlood;
    EffectPass mOutput;
    std::unique_ptr<Neon3DGaussianBlurRender> mBlur;
    JumpFloodPair mPair;
    int mIterations = 4;
};

}  // namespace Tolvane::Core
