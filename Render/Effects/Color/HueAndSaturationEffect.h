// "ZE_Hue_And_Saturation": turns the hue by Hue Value degrees in the YIQ colour space, then
// scales the saturation around the luminance grey (0.2125, 0.7154, 0.0721) by Saturation
// (1 unchanged, 0 grey); nothing is clamped and alpha passes through. Hue Value starts at 1
// degree.
#pragma once

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class HueAndSaturationEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_Hue_And_Saturation";
    enum Parameter { kHue, kSaturation };
    static const ParameterTable<HueAndSaturationEffect>& Parameters();

    explicit HueAndSaturationEffect(RenderLayer* layer);
    HueAndSaturationEffect(const HueAndSaturationEffect& other) = default;

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    // Degrees.
    float mHue = 1.0f;
    float mSaturation = 1.0f;
};

}  // namespace Tolvane::Core
