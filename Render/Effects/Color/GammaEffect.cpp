/*
 * Registers the gamma effect and passes one keyframed exponent to its shader unaltered:
 * prepareForFrame samples the stream into the member that setUniforms then uploads.
 */
#include "Render/Effects/Color/GammaEffect.h"

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_GammaFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<GammaEffect> GammaEffectHelper(GammaEffect::kMatchName);

}  // namespace

const ParameterTable<GammaEffect>& GammaEffect::Parameters() {
    using Row = ParameterTable<GammaEffect>::Row;
    // Built on the first call and shared by the effect's instances: the row stores a pointer to a
    // member, not a value, so load needs the object it should fill.
    static const ParameterTable<GammaEffect> table({
        Row::Number(1, "Gamma Value", &GammaEffect::mGamma, 1.0),
    });
    return table;
}

GammaEffect::GammaEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName, Render_Effects_Color_GammaFragment_glsl)) {
    Parameters().create(*mStreamGroup, mParameters);
}

void GammaEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

void GammaEffect::setUniforms(GLShader& program, const GLTexture&) {
    program.setUniform1f("gamma", mGamma);
}

}  // namespace Tolvane::Core
