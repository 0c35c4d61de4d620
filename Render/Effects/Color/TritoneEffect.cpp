/*
 * Drives a single-pass colour ramp from four template parameters. One static table describes them:
 * the constructor creates the streams from it, prepareForFrame loads the values at the frame's
 * time into the fields, and setUniforms passes those fields to the program.
 */
#include "Render/Effects/Color/TritoneEffect.h"

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_TritoneFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<TritoneEffect> TritoneEffectHelper(TritoneEffect::kMatchName);

}  // namespace

const ParameterTable<TritoneEffect>& TritoneEffect::Parameters() {
    using Row = ParameterTable<TritoneEffect>::Row;
    // Rows run from the lightest colour to the darkest, in the order of the Parameter enum; a new
    // row needs its enumerator at the same place.
    static const ParameterTable<TritoneEffect> table({
        Row::Color(1, "Highlights", &TritoneEffect::mHighlights,
                   ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f)),
        Row::Color(2, "Midtones", &TritoneEffect::mMidtones, ColorT<float>(0.5f, 0.5f, 0.5f, 1.0f)),
        Row::Color(3, "Shadows", &TritoneEffect::mShadows, ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f)),
        Row::Percent(4, "Blend With Original", &TritoneEffect::mBlend, 0.0),
    });
    return table;
}

TritoneEffect::TritoneEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName, Render_Effects_Color_TritoneFragment_glsl)) {
    Parameters().create(*mStreamGroup, mParameters);
}

void TritoneEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

void TritoneEffect::setUniforms(GLShader& program, const GLTexture&) {
    // The program's names differ from the parameters' names: shadows go to "black" and highlights
    // to "white". Swapping them would reverse the ramp.
    program.setUniform4f("black", mShadows);
    program.setUniform4f("middleColor", mMidtones);
    program.setUniform4f("white", mHighlights);
    // Sent without inversion, as the weight of the input: 30 percent is 0.3.
    program.setUniform1f("factor", mBlend);
}

}  // namespace Tolvane::Core
