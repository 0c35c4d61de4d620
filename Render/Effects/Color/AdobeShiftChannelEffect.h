// "ADBE Shift Channels", After Effects' Shift Channels: each output channel (alpha, red, green,
// blue) is taken from a source chosen by After Effects' menu code: 1 alpha, 2 red, 3 green,
// 4 blue, 5 luminance (0.299 r + 0.587 g + 0.114 b), 6 hue, 7 lightness, 8 saturation (HSL),
// 9 full on, 10 full off. The defaults reproduce the input; codes outside 1..10 are clamped
// into it.
#pragma once

#include <cstdint>

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class AdobeShiftChannelEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ADBE Shift Channels";
    enum Parameter { kAlpha, kRed, kGreen, kBlue };
    // The number of sources a channel can take.
    static constexpr int kSourceCount = 10;
    static const ParameterTable<AdobeShiftChannelEffect>& Parameters();

    explicit AdobeShiftChannelEffect(RenderLayer* layer);
    AdobeShiftChannelEffect(const AdobeShiftChannelEffect& other) = default;

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    // Source indices 0..9 (menu code - 1).
    int32_t mAlphaSource = 0;
    int32_t mRedSource = 1;
    int32_t mGreenSource = 2;
    int32_t mBlueSource = 3;
};

}  // namespace Tolvane::Core
