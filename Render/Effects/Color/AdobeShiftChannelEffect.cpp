/*
 * Feeds a channel-shuffling shader with four source choices read from menu parameters. The
 * constructor creates the streams described by the table in Parameters(), prepareForFrame samples
 * them into the four source members at the frame's time, and setUniforms hands those members to
 * the shader. The draw reads the members and not the streams, so a frame has to be prepared before
 * it is drawn.
 */
#include "Render/Effects/Color/AdobeShiftChannelEffect.h"

#include <string>

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Color_UnflippedVertex_glsl[];
extern const char Render_Effects_Color_ShiftChannelsFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<AdobeShiftChannelEffect> AdobeShiftChannelEffectHelper(
    AdobeShiftChannelEffect::kMatchName);

}  // namespace

const ParameterTable<AdobeShiftChannelEffect>& AdobeShiftChannelEffect::Parameters() {
    using Row = ParameterTable<AdobeShiftChannelEffect>::Row;
    using Self = AdobeShiftChannelEffect;
    // Defaults are menu codes counted from 1, while the members hold the code less 1: Take Red
    // From defaults to 2 and arrives as mRedSource 1.
    static const ParameterTable<Self> table({
        Row::Menu(1, "Take Alpha From", &Self::mAlphaSource, 1, kSourceCount),
        Row::Menu(2, "Take Red From", &Self::mRedSource, 2, kSourceCount),
        Row::Menu(3, "Take Green From", &Self::mGreenSource, 3, kSourceCount),
        Row::Menu(4, "Take Blue From", &Self::mBlueSource, 4, kSourceCount),
    });
    return table;
}

AdobeShiftChannelEffect::AdobeShiftChannelEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(std::string(kMatchName) + "_mShader",
                                  Render_Effects_Color_ShiftChannelsFragment_glsl,
                                  EffectPassNaming::kB, Render_Effects_Color_UnflippedVertex_glsl),
                       "t0") {
    Parameters().create(*mStreamGroup, mParameters);
}

void AdobeShiftChannelEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

void AdobeShiftChannelEffect::setUniforms(GLShader& program, const GLTexture&) {
    // The indices go out zero-based, so luminance, menu code 5, reaches the shader as 4.
    program.setUniform1i("mAlphaChannelType", mAlphaSource);
    program.setUniform1i("mRedChannelType", mRedSource);
    program.setUniform1i("mGreenChannelType", mGreenSource);
    program.setUniform1i("mBlueChannelType", mBlueSource);
}

}  // namespace Tolvane::Core
