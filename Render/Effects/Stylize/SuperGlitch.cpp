/*
 * Draws one of two glitch programs, chosen for each frame by Glitch Type and moved by the layer's
 * time. The constructor builds and registers both passes, so a change of type during playback only
 * switches between them. prepareForFrame() loads type and speed; drawSelf() then checks the type,
 * picks the pass and sends the time, and must therefore follow it.
 */
#include "Render/Effects/Stylize/SuperGlitch.h"

#include <string>

#include "Render/Effects/Common/EffectShaderText.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Stylize_SuperGlitchFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<SuperGlitch> SuperGlitchHelper(SuperGlitch::kMatchName);

// The type number keeps the two programs apart under one match name: type 2 gives
// "ZE_Super_Glitch_2".
std::string programKey(int type) {
    return std::string(SuperGlitch::kMatchName) + "_" + std::to_string(type);
}

// The common piece goes first, since GLSL needs declarations ahead of the code that uses them.
std::string fragment(const char* piece) {
    const char* text = Render_Effects_Stylize_SuperGlitchFragment_glsl;
    return EffectGlslPiece(text, "common") + EffectGlslPiece(text, piece);
}

}  // namespace

const ParameterTable<SuperGlitch>& SuperGlitch::Parameters() {
    using Row = ParameterTable<SuperGlitch>::Row;
    static const ParameterTable<SuperGlitch> table({
        Row::Integer(1, "Glitch Type", &SuperGlitch::mGlitchType, kSlices),
        Row::Number(2, "Speed", &SuperGlitch::mSpeed, 1.0),
    });
    return table;
}

SuperGlitch::SuperGlitch(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mSlices(programKey(kSlices), fragment("slices"), EffectPassNaming::kB),
      mWaves(programKey(kWaves), fragment("waves"), EffectPassNaming::kB) {
    Parameters().create(*mStreamGroup, mParameters);
    // A choice, not an amount: between two keys the earlier kind holds.
    if (const auto& type = mParameters.stream(kGlitchType)) type->setHoldOnly(true);
    mSlices.registerProgram(layer);
    mWaves.registerProgram(layer);
}

// Type, speed and the log start at their defaults in the copy until its own prepareForFrame()
// loads the parameters.
SuperGlitch::SuperGlitch(const SuperGlitch& other)
    : RenderEffect(other), mSlices(other.mSlices), mWaves(other.mWaves) {}

SuperGlitch::~SuperGlitch() = default;

void SuperGlitch::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool SuperGlitch::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input) return false;
    // This test has to precede the choice of pass below, which would treat any type other than
    // slices as waves.
    if (mGlitchType != kSlices && mGlitchType != kWaves) {
        mTypeLog.once(*this, mGlitchType, "Glitch Type %d names no glitch; the layer is kept");
        return false;
    }
    mTypeLog.clear();
    EffectPass& pass = mGlitchType == kSlices ? mSlices : mWaves;
    GLShader* shader = pass.begin(mParent, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    // Computed in double: a long layer time keeps its fraction until the hand-over.
    shader->setUniform1f("iTime", static_cast<float>(time.seconds() * mSpeed));
    // The size is sent to the waves program alone, whose bands are measured in pixels.
    if (mGlitchType == kWaves) {
        const Vec2i size = EffectCanvasSize(*this);
        shader->setUniform2f("texSize", static_cast<float>(size.x), static_cast<float>(size.y));
    }
    pass.draw();
    return true;
}

// Both passes are released, whichever drew last, because the type may have changed between frames.
void SuperGlitch::unprepare() {
    mSlices.release();
    mWaves.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
