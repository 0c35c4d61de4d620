/*
 * Draws the layer through one fragment program fed by animated parameters. Parameters() ties each
 * parameter to the member that holds its value, and the constructor creates the streams and
 * registers the program. prepareForFrame() loads the members for one time, and drawSelf() turns
 * them into uniforms, so the load has to come before the draw in every frame. When drawSelf()
 * returns false, it has stopped before the pass's draw call.
 */
#include "Render/Effects/Stylize/HalfTone.h"

#include <cmath>

#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainA_glsl[];
extern const char Render_Effects_Stylize_HalfToneFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<HalfTone> HalfToneHelper(HalfTone::kMatchName);

}  // namespace

const ParameterTable<HalfTone>& HalfTone::Parameters() {
    using Row = ParameterTable<HalfTone>::Row;
    // Rows stand in the order of the Parameter enum, which counts from 0 while the row numbers
    // start at 1. Keep the two in step, because the constructor picks streams by enum value.
    static const ParameterTable<HalfTone> table({
        Row::Number(1, "Shape Size", &HalfTone::mShapeSize, 25.0),
        Row::Number(2, "Rotation", &HalfTone::mRotation, 0.0),
        Row::Point2D(3, "Shape Center", &HalfTone::mShapeCenter, Vec2T<float>(0.0f, 0.0f)),
        Row::Color(4, "Foreground", &HalfTone::mForeground, ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f)),
        Row::Color(5, "Background", &HalfTone::mBackground, ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f)),
        Row::Checkbox(6, "Transparent Background", &HalfTone::mTransparentBackground, false),
        Row::Integer(7, "Affect Type", &HalfTone::mAffectType, 1),
        Row::Percent(8, "Affect Range", &HalfTone::mAffectRange, 100.0),
        Row::Checkbox(9, "Invert Affect", &HalfTone::mInvertAffect, false),
    });
    return table;
}

HalfTone::HalfTone(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Stylize_HalfToneFragment_glsl, EffectPassNaming::kA,
            Render_Effects_Common_EffectVertexPlainA_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    // Switches and a menu have nothing between their values: a blend from Affect Type 1 to 4 would
    // pass through 2 and 3. The loop follows create(), which sets up the streams it asks for.
    for (Parameter hold : {kTransparentBackground, kAffectType, kInvertAffect}) {
        if (const auto& stream = mParameters.stream(hold)) stream->setHoldOnly(true);
    }
    mPass.registerProgram(layer);
}

// The frame values, the index and both logs start from their in-class defaults, so a copy needs
// its own prepareForFrame() before it draws.
HalfTone::HalfTone(const HalfTone& other) : RenderEffect(other), mPass(other.mPass) {}

HalfTone::~HalfTone() = default;

void HalfTone::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    // The menu is 1-based and the shader's index 0-based: 6 gives 5 and is held to 3, 0 gives -1
    // and is held to 0.
    const int index = mAffectType - 1;
    if (index < 0 || index >= kAffectTypes) {
        mAffectLog.once(*this, mAffectType, "Affect Type %d held to 1..4");
        mAffectTypeIndex = index < 0 ? 0 : kAffectTypes - 1;
    } else {
        mAffectTypeIndex = index;
    }
    RenderPass::prepareForFrame(time);
}

bool HalfTone::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    const float size = mShapeSize * EffectRatio(*this);
    // The negated comparison also turns away a NaN size, which "size <= 0" would let through.
    if (!(size > 0.0f)) {
        // Converting a float outside the int range is undefined, so the value is clamped to a
        // billion either way before the cast.
        mSizeLog.once(*this, static_cast<int>(std::fmax(std::fmin(mShapeSize, 1e9f), -1e9f)),
                      "Shape Size %d has no grid; the layer is kept");
        return false;
    }
    mSizeLog.clear();
    const Vec2i canvas = EffectCanvasSize(*this);
    GLShader* shader = mPass.begin(mParent, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewPort", static_cast<float>(canvas.x), static_cast<float>(canvas.y));
    shader->setUniform1f("size", size);
    shader->setUniform1f("bgAlpha", mTransparentBackground ? 0.0f : 1.0f);
    shader->setUniform1i("affectType", mAffectTypeIndex);
    // The uniform is the complement of the range: 1 gives 0, 0.25 gives 0.75.
    shader->setUniform1f("affectRange", 1.0f - mAffectRange);
    shader->setUniform1f("invertAffect", mInvertAffect ? 1.0f : 0.0f);
    shader->setUniform2f("origin", EffectConvertPoint(*this, mShapeCenter));
    shader->setUniform4f("foreground", mForeground);
    shader->setUniform4f("background", mBackground);
    shader->setUniform1f("rotation", mRotation * -kDegreesToRadians);
    mPass.draw();
    return true;
}

void HalfTone::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
