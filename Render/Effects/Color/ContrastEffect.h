// "ZE_Contrast": scales red, green and blue around mid-grey by Contrast Value and adds Brightness
// Value / 100 to all three; nothing is clamped. Brightness Value starts at 100, which with
// contrast 1 raises every channel by a whole 1: templates that want no offset give 0.
#pragma once

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class ContrastEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_Contrast";
    enum Parameter { kContrast, kBrightness };
    static const ParameterTable<ContrastEffect>& Parameters();

    explicit ContrastEffect(RenderLayer* layer);
    ContrastEffect(const ContrastEffect& other) = default;

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    float mContrast = 1.0f;
    // In hundredths of a channel's full range.
    float mBrightness = 100.0f;
};

}  // namespace Tolvane::Core
