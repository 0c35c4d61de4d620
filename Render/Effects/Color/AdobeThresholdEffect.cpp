/*
 * Turns the Level parameter into the threshold uniform of a black-and-white shader. Level lives in
 * a stream that the constructor creates from Parameters(); prepareForFrame samples it into mLevel
 * and setUniforms rescales it. The draw uses whatever mLevel the last prepareForFrame left.
 */
#include "Render/Effects/Color/AdobeThresholdEffect.h"

#include <string>

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_UnflippedVertex_glsl[];
extern const char Render_Effects_Color_ThresholdFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<AdobeThresholdEffect> AdobeThresholdEffectHelper(
    AdobeThresholdEffect::kMatchName);

// The level's scale: After Effects' 8-bit levels.
constexpr float kLevelScale = 255.0f;

}  // namespace

const ParameterTable<AdobeThresholdEffect>& AdobeThresholdEffect::Parameters() {
    using Row = ParameterTable<AdobeThresholdEffect>::Row;
    static const ParameterTable<AdobeThresholdEffect> table({
        Row::Number(1, "Level", &AdobeThresholdEffect::mLevel, 128.0),
    });
    return table;
}

AdobeThresholdEffect::AdobeThresholdEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(std::string(kMatchName) + "_mShader",
                                  Render_Effects_Color_ThresholdFragment_glsl, EffectPassNaming::kB,
                                  Render_Effects_Color_UnflippedVertex_glsl),
                       "t0") {
    Parameters().create(*mStreamGroup, mParameters);
}

void AdobeThresholdEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

void AdobeThresholdEffect::setUniforms(GLShader& program, const GLTexture&) {
    // Brings Level to the shader's 0..1 colour range: the default 128 becomes 128 / 255, about
    // 0.502. Level 0 gives 0, which a black pixel already equals, so even black turns white.
    program.setUniform1f("Threshold", mLevel / kLevelScale);
}

}  // namespace Tolvane::Core
