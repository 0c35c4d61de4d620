// "ADBE Tritone", After Effects' Tritone: maps each pixel's luminance onto the ramp Shadows (0),
// Midtones (0.5), Highlights (1) and blends the input back in by Blend With Original (percent: 0
// gives the pure tritone, 100 the input). The colours' alphas are not used; alpha passes
// through.
#pragma once

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class TritoneEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ADBE Tritone";
    enum Parameter { kHighlights, kMidtones, kShadows, kBlend };
    static const ParameterTable<TritoneEffect>& Parameters();

    explicit TritoneEffect(RenderLayer* layer);
    TritoneEffect(const TritoneEffect& other) = default;

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    ColorT<float> mHighlights{1.0f, 1.0f, 1.0f, 1.0f};
    ColorT<float> mMidtones{0.5f, 0.5f, 0.5f, 1.0f};
    ColorT<float> mShadows{0.0f, 0.0f, 0.0f, 1.0f};
    // 0..1.
    float mBlend = 1.0f;
};

}  // namespace Tolvane::Core
