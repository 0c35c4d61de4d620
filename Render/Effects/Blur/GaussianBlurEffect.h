// "ZE_Gaussian_Blur": blurs a layer with a separable Gaussian, a vertical pass into a pooled
// texture and a horizontal pass into the current destination (GaussianBlurRender). The registry
// also makes it for "ADBE Fast Blur", "ADBE Box Blur2", "ADBE Gaussian Blur 2" and
// "ADBE Gaussian Blur"; whatever name made it, its match name is "ZE_Gaussian_Blur" and the first
// parameter of each of those (Blurriness or Blur Radius, "<name>-0001") reaches the one Blur
// Scale stream.
//
// Blur Scale is in template pixels, within +-kMaxEffectSize (a larger one is drawn as that, with
// one log line); the tree's resolution ratio scales it, and the rounded result is sigma. The
// program is generated from the kernel (GaussianBlurKernel, four significant digits) and rebuilt
// only when the rounded scaled size or the colour changes. The input holds straight colour: it is
// premultiplied before the blur and the horizontal pass divides the colour by the blurred alpha. An
// upside-down input comes out upright.
//
// Two modes for code that builds it directly: a rect (only that part of the effect size is drawn,
// the rest stays transparent) and a colour (the colour's rgb with the blurred alpha; on when no
// component is negative). An owner that draws it at a size of its own sets the sub-effect flag
// (setUseOwnSize) and setSize.
//
// Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Effects/Common/GaussianBlurRender.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GaussianBlurEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Gaussian_Blur";
    enum Parameter { kBlurScale };
    static const ParameterTable<GaussianBlurEffect>& Parameters();

    explicit GaussianBlurEffect(RenderLayer* layer);
    // Keeps the Blur Scale stream (a copy), the colour and the kernel; GL objects are made anew.
    GaussianBlurEffect(const GaussianBlurEffect& other);
    ~GaussianBlurEffect() override;

    // Replaces the Blur Scale keyframes with a constant; read at the next prepareForFrame.
    void setBlurScale(float px);
    // The rule of GaussianBlurKernel::setFromPixel applied to the effect's own kernel.
    float calculateSampleRadiusAndSigmaFromPixel(float px);
    void setColor(const ColorT<float>& color);
    // In pixels of the effect size, y from the top; a width or height of 0 or less is the whole
    // size.
    void setRect(const RectT<float>& rect);
    // Draw at the effect's own size (setSize) rather than its layer's.
    void setUseOwnSize(bool own) { setIsSubEffect(own); }

    int64_t sampleRadius() const { return mRender.kernel().sampleRadius; }
    float sigma() const { return mRender.kernel().sigma; }
    const RectT<float>& rect() const { return mRect; }
    bool colorMode() const;

    std::string getVertexFunction();
    std::string getFragmentFunction();

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    void addMatchNameForStream();
    void applyStyle();

    GaussianBlurRender mRender{false};
    ColorT<float> mColor;
    RectT<float> mRect;
    // The Blur Scale of the current frame, in template pixels, within +-kMaxEffectSize.
    float mBlurScale = 0.0f;
    EffectWarning mSizeWarning;
};

}  // namespace Tolvane::Core
