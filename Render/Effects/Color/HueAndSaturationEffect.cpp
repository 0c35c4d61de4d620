/*
 * Registers the hue and saturation effect and passes its two keyframed numbers to the shader.
 * Values travel from the streams to the members in prepareForFrame and from there to the uniforms
 * in setUniforms, where the hue changes from degrees to radians.
 */
#include "Render/Effects/Color/HueAndSaturationEffect.h"

#include <cmath>

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_HueAndSaturationFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<HueAndSaturationEffect> HueAndSaturationEffectHelper(
    HueAndSaturationEffect::kMatchName);

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

}  // namespace

const ParameterTable<HueAndSaturationEffect>& HueAndSaturationEffect::Parameters() {
    using Row = ParameterTable<HueAndSaturationEffect>::Row;
    static const ParameterTable<HueAndSaturationEffect> table({
        Row::Number(1, "Hue Value", &HueAndSaturationEffect::mHue, 1.0),
        Row::Number(2, "Saturation", &HueAndSaturationEffect::mSaturation, 1.0),
    });
    return table;
}

HueAndSaturationEffect::HueAndSaturationEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName, Render_Effects_Color_HueAndSaturationFragment_glsl)) {
    Parameters().create(*mStreamGroup, mParameters);
}

void HueAndSaturationEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

void HueAndSaturationEffect::setUniforms(GLShader& program, const GLTexture&) {
    // Whole turns are dropped before the conversion, which leaves the same rotation and keeps the
    // angle small for the shader's float precision. fmod keeps the sign: 725 becomes 5 degrees,
    // about 0.087 radians, and -370 becomes -10.
    program.setUniform1f("hueAdjust", std::fmod(mHue, 360.0f) * kRadiansPerDegree);
    program.setUniform1f("saturation", mSaturation);
}

}  // namespace Tolvane::Core
