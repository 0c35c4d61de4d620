// "ZE_Fast_Blur": a cheap blur at reduced size. Blur Strength e > 1 shrinks the picture e times
// (ResizeEffect, premultiplying the layer's straight colour as it reads it), blurs it there with
// the Gaussian at Blur Amount pixels (GaussianBlurRender) and enlarges it back (straight colour
// again); Blur Strength 1 runs FastBlurStrengthEqualOneRender at full size.
// Blur Amount 0 draws nothing. A strength below 1 works as 1 and a negative amount draws
// nothing, each with one log line. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Effects/Blur/FastBlurStrengthEqualOneRender.h"
#include "Render/Effects/Common/GaussianBlurRender.h"
#include "Render/Effects/Common/ResizeEffect.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class FastBlur : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Fast_Blur";
    enum Parameter { kBlurStrength, kBlurAmount };
    static const ParameterTable<FastBlur>& Parameters();

    explicit FastBlur(RenderLayer* layer);
    // Copies the streams; the renderers are made anew.
    FastBlur(const FastBlur& other);
    ~FastBlur() override;

    // Default values of the two parameters (their keyframes stay).
    void setBlurStrength(unsigned int strength);
    void setBlurRadius(float amount);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    void makeRenderers();

    int32_t mStrength = 1;
    int32_t mAmount = 8;
    bool mStrengthLogged = false;
    bool mAmountLogged = false;
    std::unique_ptr<FastBlurStrengthEqualOneRender> mStrengthOne;
    std::unique_ptr<ResizeEffect> mShrink;
    std::unique_ptr<ResizeEffect> mEnlarge;
    std::unique_ptr<GaussianBlurRender> mGaussian;
};

}  // namespace Tolvane::Core
