// "ZE_Level_Adjustment": input levels, gamma and output levels per colour channel, in 0..1 colour
// units: x = clamp((c - min) / (max - min), 0, 1), x = x^(1 / gamma), out = outMin + (outMax -
// outMin) x. Alpha passes through. It has no parameter streams: an application that holds the
// effect gives its values through the setters; otherwise it is the identity. An input maximum
// within one 8-bit level of the minimum, or a gamma at or below 0, is limited (LevelLimits.h).
#pragma once

#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Math/Vec3T.h"

namespace Tolvane::Core {

class LevelAdjustment : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_Level_Adjustment";

    explicit LevelAdjustment(RenderLayer* layer);
    LevelAdjustment(const LevelAdjustment& other) = default;

    // Every channel: input minimum, gamma, input maximum; the output range back to 0..1.
    void set(float min, float middle, float max);
    // Every channel, with the output range.
    void set(float min, float middle, float max, float minOut, float maxOut);
    // One channel, the same two ways.
    void setRed(float min, float middle, float max);
    void setRed(float min, float middle, float max, float minOut, float maxOut);
    void setGreen(float min, float middle, float max);
    void setGreen(float min, float middle, float max, float minOut, float maxOut);
    void setBlue(float min, float middle, float max);
    void setBlue(float min, float middle, float max, float minOut, float maxOut);

    bool hasAnimation() override { return false; }

private:
    void setChannel(int channel, float min, float middle, float max, float minOut, float maxOut);
    void setUniforms(GLShader& program, const GLTexture& input) override;

    Vec3T<float> mMinimum{0.0f, 0.0f, 0.0f};
    Vec3T<float> mMiddle{1.0f, 1.0f, 1.0f};
    Vec3T<float> mMaximum{1.0f, 1.0f, 1.0f};
    Vec3T<float> mMinOutput{0.0f, 0.0f, 0.0f};
    Vec3T<float> mMaxOutput{1.0f, 1.0f, 1.0f};
    EffectWarning mLimited;
};

}  // namespace Tolvane::Core
