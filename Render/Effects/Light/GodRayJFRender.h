// The god rays' ray pictures: the bright pass of the picture (reduced by the step, 1 to 4)
// placed in a box that holds both the picture and the ray centre, then turned into radial
// prefix sums by log-step passes (each texel adds the texel 2^level further toward the centre).
// Half-float textures the GL can draw into are needed; they stay from frame to frame while the
// box keeps its size. A plain object owned by the god rays. Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

class GodRayJFRender {
public:
    static constexpr int kMaxStep = 4;

    explicit GodRayJFRender(RenderPassOwner* layer);
    ~GodRayJFRender();
    GodRayJFRender(const GodRayJFRender&) = delete;
    GodRayJFRender& operator=(const GodRayJFRender&) = delete;

    // The level count rule of the lens blur's scan (CameraBlurJumpFoldBlur).
    static int CalculateJFAIteration(int length, int step);

    // workingSize: the picture in pixels; raySize, offset and centre in ray-box texels; threshold
    // (threshold, smoothness). False when a texture or a program could not be had.
    bool draw(const std::shared_ptr<GLTexture>& input, Vec2T<float> workingSize,
              Vec2T<float> raySize, Vec2T<float> offset, Vec2T<float> centre, float length,
              Vec2T<float> threshold, int step);
    const std::shared_ptr<GLTexture>& readTexture() const { return mTextures[1 - mWrite]; }
    const Vec2i& raySize() const { return mRaySize; }

private:
    void releaseTextures();

    RenderPassOwner* mLayer;
    EffectPass mThreshold;
    EffectPass mRay;
    Vec2i mRaySize;
    std::shared_ptr<GLTexture> mTextures[2];
    int mWrite = 0;
};

}  // namespace Tolvane::Core
