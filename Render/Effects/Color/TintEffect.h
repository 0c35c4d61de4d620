// "ADBE Tint", After Effects' Tint: maps each pixel's luminance (0.2125 r + 0.7154 g + 0.0721 b)
// onto the ramp from Map Black To to Map White To and mixes that into the picture by Amount to
// Tint (percent). The colours' alphas are not used; alpha passes through.
#pragma once

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class TintEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ADBE Tint";
    enum Parameter { kBlack, kWhite, kAmount };
    static const ParameterTable<TintEffect>& Parameters();

    explicit TintEffect(RenderLayer* layer);
    TintEffect(const TintEffect& other) = default;

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    ColorT<float> mBlack{0.0f, 0.0f, 0.0f, 1.0f};
    ColorT<float> mWhite{1.0f, 1.0f, 1.0f, 1.0f};
    // 0..1.
    float mAmount = 1.0f;
};

}  // namespace Tolvane::Core
