/*
 * Stores levels for red, green and blue and uploads them to a shader at each draw. The public
 * setters all end in setChannel, which writes one component of the five vectors. Values are kept
 * as given; limits are applied in setUniforms, on the way to the program.
 */
#include "Render/Effects/Color/LevelAdjustment.h"

#include <cmath>
#include <string>

#include "Render/Effects/Color/LevelLimits.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_LevelsControl_glsl[];
extern const char Render_Effects_Color_LevelAdjustmentFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<LevelAdjustment> LevelAdjustmentHelper(LevelAdjustment::kMatchName);

// Returns a reference, so callers can write through it. Any channel other than 0 or 1 selects z.
float& component(Vec3T<float>& v, int channel) {
    return channel == 0 ? v.x : (channel == 1 ? v.y : v.z);
}

}  // namespace

// The two sources form one fragment shader. GLSL reads from top to bottom, so what the controls
// text declares is visible to the text after it, not the other way round.
LevelAdjustment::LevelAdjustment(RenderLayer* layer)
    : SinglePassEffect(
          layer, kMatchName,
          EffectPass(kMatchName, std::string(Render_Effects_Color_LevelsControl_glsl) +
                                     Render_Effects_Color_LevelAdjustmentFragment_glsl)) {}

void LevelAdjustment::setChannel(int channel, float min, float middle, float max, float minOut,
                                 float maxOut) {
    component(mMinimum, channel) = min;
    component(mMiddle, channel) = middle;
    component(mMaximum, channel) = max;
    component(mMinOutput, channel) = minOut;
    component(mMaxOutput, channel) = maxOut;
}

void LevelAdjustment::set(float min, float middle, float max) { set(min, middle, max, 0.0f, 1.0f); }

void LevelAdjustment::set(float min, float middle, float max, float minOut, float maxOut) {
    for (int channel = 0; channel < 3; ++channel) {
        setChannel(channel, min, middle, max, minOut, maxOut);
    }
}

void LevelAdjustment::setRed(float min, float middle, float max) {
    setChannel(0, min, middle, max, 0.0f, 1.0f);
}
void LevelAdjustment::setRed(float min, float middle, float max, float minOut, float maxOut) {
    setChannel(0, min, middle, max, minOut, maxOut);
}
void LevelAdjustment::setGreen(float min, float middle, float max) {
    setChannel(1, min, middle, max, 0.0f, 1.0f);
}
void LevelAdjustment::setGreen(float min, float middle, float max, float minOut, float maxOut) {
    setChannel(1, min, middle, max, minOut, maxOut);
}
void LevelAdjustment::setBlue(float min, float middle, float max) {
    setChannel(2, min, middle, max, 0.0f, 1.0f);
}
void LevelAdjustment::setBlue(float min, float middle, float max, float minOut, float maxOut) {
    setChannel(2, min, middle, max, minOut, maxOut);
}

void LevelAdjustment::setUniforms(GLShader& program, const GLTexture&) {
    // Gamma and maximum are limited in copies, so the members keep what the setters gave.
    Vec3T<float> middle = mMiddle;
    Vec3T<float> maximum = mMaximum;
    for (int channel = 0; channel < 3; ++channel) {
        float& gamma = component(middle, channel);
        float& high = component(maximum, channel);
        const float low = component(mMinimum, channel);
        // Written as a negated comparison so that a NaN gamma also counts as too small; gamma <
        // limit would let it through. The range test below does the same.
        const bool flatGamma = !(gamma >= kMinLevelGamma);
        const bool flatRange = !(std::fabs(high - low) >= kMinLevelInputRange);
        if (flatGamma) gamma = kMinLevelGamma;
        // The maximum is rebuilt just above the minimum, even if it was slightly below: 0.5 and
        // 0.499 become 0.5 and about 0.504. An inverted range of a level or more, such as 1 to 0,
        // passes unchanged because the test uses the absolute difference.
        if (flatRange) high = low + kMinLevelInputRange;
        if (flatGamma || flatRange) {
            mLimited.warn(
                "ZE_Level_Adjustment: a gamma at or below 0 or an input range of less "
                "than one level is limited");
        }
    }
    program.setUniform3f("levelMinimum", mMinimum);
    program.setUniform3f("levelMiddle", middle);
    program.setUniform3f("levelMaximum", maximum);
    program.setUniform3f("minOutput", mMinOutput);
    program.setUniform3f("maxOutput", mMaxOutput);
}

}  // namespace Tolvane::Core
