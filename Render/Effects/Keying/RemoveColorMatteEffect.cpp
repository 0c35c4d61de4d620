/*
 * Registers the effect under its match name and feeds a single shader pass with one colour. The
 * constructor creates the streams from the parameter table, prepareForFrame reads them into the
 * fields, and setUniforms hands the colour to the program.
 */
#include "Render/Effects/Keying/RemoveColorMatteEffect.h"

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Keying_RemoveColorMatteFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<RemoveColorMatteEffect> RemoveColorMatteEffectHelper(
    RemoveColorMatteEffect::kMatchName);

}  // namespace

const ParameterTable<RemoveColorMatteEffect>& RemoveColorMatteEffect::Parameters() {
    using Row = ParameterTable<RemoveColorMatteEffect>::Row;
    // Built on the first call and shared by all instances. The rows follow the order of the
    // Parameter enum, whose values start at 0 while the row ids start at 1.
    static const ParameterTable<RemoveColorMatteEffect> table({
        Row::Color(1, "Background Color", &RemoveColorMatteEffect::mBackground,
                   ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f)),
        Row::Checkbox(2, "Clipping", &RemoveColorMatteEffect::mClipping, true),
    });
    return table;
}

RemoveColorMatteEffect::RemoveColorMatteEffect(RenderLayer* layer)
    : SinglePassEffect(
          layer, kMatchName,
          EffectPass(kMatchName, Render_Effects_Keying_RemoveColorMatteFragment_glsl)) {
    Parameters().create(*mStreamGroup, mParameters);
}

void RemoveColorMatteEffect::prepareForFrame(const TimeUnit& time) {
    // The streams are read at a time in milliseconds, hence the conversion from seconds.
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

void RemoveColorMatteEffect::setUniforms(GLShader& program, const GLTexture&) {
    program.setUniform4f("color", mBackground);
}

}  // namespace Tolvane::Core
