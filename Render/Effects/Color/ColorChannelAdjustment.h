// "ZE_Color_Channel_Adjustment": pushes red, green and blue toward 1 (positive amount k:
// x + (1 - x) k) or toward 0 (negative: x (1 - |k|)) by the three amounts of Channels, then
// scales the saturation around the luminance grey (0.2125, 0.7154, 0.0721) by Saturations.
// Alpha passes through. The setters make constant stream values for an application that holds
// the effect.
#pragma once

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class ColorChannelAdjustment : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_Color_Channel_Adjustment";
    enum Parameter { kChannels, kSaturation };
    static const ParameterTable<ColorChannelAdjustment>& Parameters();

    explicit ColorChannelAdjustment(RenderLayer* layer);
    ColorChannelAdjustment(const ColorChannelAdjustment& other) = default;

    // The default of the Saturations or Channels stream; keyframes, where there are any, still
    // decide.
    void setSaturation(float saturation);
    void setChannel(const Vec3T<float>& channel);

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    Vec3T<float> mChannel{0.0f, 0.0f, 0.0f};
    float mSaturation = 1.0f;
};

}  // namespace Tolvane::Core
