// "ZE_Gamma": raises red, green and blue to the power Gamma Value (1 leaves the picture as it
// is, above 1 darkens the mid-tones, below 1 lightens them); alpha passes through.
#pragma once

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class GammaEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_Gamma";
    enum Parameter { kGamma };
    static const ParameterTable<GammaEffect>& Parameters();

    explicit GammaEffect(RenderLayer* layer);
    GammaEffect(const GammaEffect& other) = default;

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    float mGamma = 1.0f;
};

}  // namespace Tolvane::Core
