// The separable Gaussian blurs that smooth distance fields: a vertical pass into a scratch
// texture, then a horizontal pass into the caller's current render destination. Four variants,
// each with a named class below:
//
//   Neon3DGaussianBlurRender    all four channels, texels read through `premultiply` (and the
//                               luma threshold when asked); GLSL ES 1.00;
//   BevelGaussianBlurRender     the red channel only; writes (m, m, 1, centre alpha) where the
//                               vertical pass takes m = sum and the horizontal one m = sum times
//                               the centre alpha, so red and green end as the input's alpha times
//                               the 2D blur of its red;
//   Quick3DGaussianBlurRender   all four channels, plain fetches, GLSL ES 3.00; its copy (no
//                               taps) multiplies colour by alpha; sizes are used unscaled;
//   Quick3DGaussianBlur2Render  the red channel only, plain fetches; g, b and a from the centre.
//
// The kernel follows GaussianBlurKernel (sigma = the rounded size, radius where the density falls
// to 1/256, kept at the radius of size 60 above it; below size 0.5 a copy). The fresh state is
// radius 4 and sigma 2, and setBlurScale(2) on it changes nothing. Programs are generated from
// DistanceFieldBlurVertex.glsl / DistanceFieldBlurFragment.glsl and the kernel's numbers (six
// significant digits) and kept by the tree's shader manager under a key made of their text, so
// nothing compiles per frame and the tree deletes them on its GL thread. The blur samples the
// input as stored (flip reaches only the copy program).
//
// Calling order of every owner: setBlurScale(size), setTempTexture(one member of the flood pair),
// draw(layer, field size, the other member, 1), setTempTexture(nullptr). Drawing thread only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Blur/GaussianBlurKernel.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

class DistanceFieldBlurRender {
public:
    enum class Variant { kNeon3D, kBevel, kQuick3D, kQuick3D2 };

    DistanceFieldBlurRender(Variant variant, bool lumaThreshold);
    virtual ~DistanceFieldBlurRender() = default;
    DistanceFieldBlurRender(const DistanceFieldBlurRender&) = delete;
    DistanceFieldBlurRender& operator=(const DistanceFieldBlurRender&) = delete;

    // Sets sigma and the sample radius from a size (does not mark the program for rebuilding);
    // answers the real-valued radius.
    float calculateSampleRadiusAndSigmaFromPixel(float px);
    // Recomputes the kernel when the rounded size differs from the current one.
    void setBlurScale(float px);
    void setPremultiplied(bool premultiplied) { mPremultiplied = premultiplied; }
    void setTempTexture(const std::shared_ptr<GLTexture>& texture) { mTempTexture = texture; }
    int radius() const { return static_cast<int>(mKernel.sigma); }
    const GaussianBlurKernel& kernel() const { return mKernel; }

    // Blurs input into the layer's current render destination (cleared first). size: the field
    // size before the resolution ratio (the Quick3D variant uses it as it is); value: the luma
    // threshold is 1 - value. False, with a log line, when nothing could be drawn.
    bool draw(RenderPassOwner* layer, const Vec2i& size, const std::shared_ptr<GLTexture>& input,
              float value = 1.0f);

    // The program sources for the current kernel and variant.
    std::string vertexSource() const;
    std::string fragmentSource() const;

private:
    std::string defines() const;

    Variant mVariant;
    bool mLumaThreshold;
    bool mPremultiplied = true;
    bool mDirty = true;
    GaussianBlurKernel mKernel;
    EffectPass mPass;
    std::shared_ptr<GLTexture> mTempTexture;
};

class Neon3DGaussianBlurRender : public DistanceFieldBlurRender {
public:
    explicit Neon3DGaussianBlurRender(bool lumaThreshold)
        : DistanceFieldBlurRender(Variant::kNeon3D, lumaThreshold) {}
};

class BevelGaussianBlurRender : public DistanceFieldBlurRender {
public:
    explicit BevelGaussianBlurRender(bool lumaThreshold)
        : DistanceFieldBlurRender(Variant::kBevel, lumaThreshold) {}
};

class Quick3DGaussianBlurRender : public DistanceFieldBlurRender {
public:
    Quick3DGaussianBlurRender() : DistanceFieldBlurRender(Variant::kQuick3D, false) {}
};

class Quick3DGaussianBlur2Render : public DistanceFieldBlurRender {
public:
    Quick3DGaussianBlur2Render() : DistanceFieldBlurRender(Variant::kQuick3D2, false) {}
};

}  // namespace Tolvane::Core
