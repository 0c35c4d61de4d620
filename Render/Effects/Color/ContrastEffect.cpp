/*
 * Registers the contrast effect by its match name and passes two keyframed numbers to its shader.
 * The constructor creates the streams from the parameter table, prepareForFrame samples them into
 * the members, and setUniforms hands those on, so a draw shows the values of the latest
 * prepareForFrame.
 */
#include "Render/Effects/Color/ContrastEffect.h"

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_ContrastFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<ContrastEffect> ContrastEffectHelper(ContrastEffect::kMatchName);

}  // namespace

const ParameterTable<ContrastEffect>& ContrastEffect::Parameters() {
    using Row = ParameterTable<ContrastEffect>::Row;
    static const ParameterTable<ContrastEffect> table({
        Row::Number(1, "Contrast Value", &ContrastEffect::mContrast, 1.0),
        Row::Number(2, "Brightness Value", &ContrastEffect::mBrightness, 100.0),
    });
    return table;
}

ContrastEffect::ContrastEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName, Render_Effects_Color_ContrastFragment_glsl)) {
    Parameters().create(*mStreamGroup, mParameters);
}

void ContrastEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

void ContrastEffect::setUniforms(GLShader& program, const GLTexture&) {
    program.setUniform1f("contrast", mContrast);
    // Hundredths become a fraction of the channel range: 100 gives an offset of 1, 25 gives 0.25.
    program.setUniform1f("brightness", mBrightness / 100.0f);
}

}  // namespace Tolvane::Core
