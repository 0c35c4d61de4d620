// The fast blur at Blur Strength 1: five iterations of a 9-tap separable blur in gamma 2.2, each
// at a scale of the picture (0.2, 0.3, 0.5, 0.8, 1.0 divided by the amount, at most 1), working
// in the lower-left part of two pooled textures; the last pass fills the whole destination. Each
// tap is weighted by its alpha: the passes read a premultiplied copy of the input and write
// premultiplied pictures, and the last one writes straight colour. A plain object owned by the
// fast blur. Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/PremultiplyPass.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

class FastBlurStrengthEqualOneRender {
public:
    static constexpr const char* kShaderKey = "FastBlurStrengthEqualOne";
    static constexpr int kIterations = 5;
    static constexpr float kBlendGamma = 2.2f;

    explicit FastBlurStrengthEqualOneRender(RenderPassOwner* layer);

    // Blurs input (size in pixels) into the current destination; amount is Blur Amount / 1000,
    // above 0. False when a texture or the program could not be had.
    bool draw(const Vec2i& size, const std::shared_ptr<GLTexture>& input, float amount);

private:
    RenderPassOwner* mLayer;
    EffectPass mPass;
    PremultiplyPass mPremultiply;
};

}  // namespace Tolvane::Core
