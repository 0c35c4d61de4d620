/*
 * Drives a shader that shifts the three colour channels and scales saturation. Values travel from
 * the streams created in the constructor, through prepareForFrame into mChannel and mSaturation,
 * and from there to the uniforms. The setters write to the streams and not to the members, so both
 * routes meet in prepareForFrame.
 */
#include "Render/Effects/Color/ColorChannelAdjustment.h"

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_ChannelAdjustmentFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<ColorChannelAdjustment> ColorChannelAdjustmentHelper(
    ColorChannelAdjustment::kMatchName);

}  // namespace

const ParameterTable<ColorChannelAdjustment>& ColorChannelAdjustment::Parameters() {
    using Row = ParameterTable<ColorChannelAdjustment>::Row;
    static const ParameterTable<ColorChannelAdjustment> table({
        Row::Vector3D(1, "Channels", &ColorChannelAdjustment::mChannel,
                      Vec3T<float>(0.0f, 0.0f, 0.0f)),
        Row::Number(2, "Saturations", &ColorChannelAdjustment::mSaturation, 1.0),
    });
    return table;
}

ColorChannelAdjustment::ColorChannelAdjustment(RenderLayer* layer)
    : SinglePassEffect(
          layer, kMatchName,
          EffectPass(kMatchName, Render_Effects_Color_ChannelAdjustmentFragment_glsl)) {
    Parameters().create(*mStreamGroup, mParameters);
}

// Shows from the next prepareForFrame on, which reloads mSaturation from the stream. A missing
// stream makes the call do nothing.
void ColorChannelAdjustment::setSaturation(float saturation) {
    if (const auto& stream = mParameters.stream(kSaturation)) {
        stream->setDefaultValue(
            PropertyValue(static_cast<double>(saturation), PropertyValue::kNumber));
    }
}

void ColorChannelAdjustment::setChannel(const Vec3T<float>& channel) {
    if (const auto& stream = mParameters.stream(kChannels)) {
        stream->setDefaultValue(PropertyValue(channel, false));
    }
}

void ColorChannelAdjustment::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

void ColorChannelAdjustment::setUniforms(GLShader& program, const GLTexture&) {
    // An amount of 0.5 lifts a channel value of 0.4 to 0.4 + 0.6 * 0.5 = 0.7; an amount of -0.5
    // lowers it to 0.2.
    program.setUniform3f("channel", mChannel);
    program.setUniform1f("saturation", mSaturation);
}

}  // namespace Tolvane::Core
