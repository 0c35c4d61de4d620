/*
 * Binds three template parameters to the fields of a single-pass colour effect. The constructor
 * creates the parameter streams from the table, prepareForFrame loads their values for the frame
 * into the fields, and setUniforms hands the fields to the program, so a draw shows the values
 * loaded last.
 */
#include "Render/Effects/Color/TintEffect.h"

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_TintFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<TintEffect> TintEffectHelper(TintEffect::kMatchName);

}  // namespace

const ParameterTable<TintEffect>& TintEffect::Parameters() {
    using Row = ParameterTable<TintEffect>::Row;
    // Built once, on the first call, and shared by all instances. The row order matches the
    // Parameter enum, so the two must change together.
    static const ParameterTable<TintEffect> table({
        Row::Color(1, "Map Black To", &TintEffect::mBlack, ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f)),
        Row::Color(2, "Map White To", &TintEffect::mWhite, ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f)),
        Row::Percent(3, "Amount to Tint", &TintEffect::mAmount, 100.0),
    });
    return table;
}

TintEffect::TintEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName, Render_Effects_Color_TintFragment_glsl)) {
    Parameters().create(*mStreamGroup, mParameters);
}

void TintEffect::prepareForFrame(const TimeUnit& time) {
    // The table is read at a time in milliseconds, hence the conversion from seconds.
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

void TintEffect::setUniforms(GLShader& program, const GLTexture&) {
    program.setUniform4f("black", mBlack);
    program.setUniform4f("white", mWhite);
    program.setUniform1f("factor", mAmount);
}

}  // namespace Tolvane::Core
