// "ADBE Threshold2", After Effects' Threshold: every pixel becomes black or white by comparing
// its grey 0.2965 r + 0.5856 g + 0.1179 b with Level, given on After Effects' 0..255 scale (a
// grey equal to the level is white); alpha passes through.
#pragma once

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class AdobeThresholdEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ADBE Threshold2";
    enum Parameter { kLevel };
    static const ParameterTable<AdobeThresholdEffect>& Parameters();

    explicit AdobeThresholdEffect(RenderLayer* layer);
    AdobeThresholdEffect(const AdobeThresholdEffect& other) = default;

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    // 0..255.
    float mLevel = 128.0f;
};

}  // namespace Tolvane::Core
