/*
 * Fades a layer out behind a straight moving edge, with a separate shader program for each feather
 * pattern. prepareForFrame loads the parameter streams into the members and drawSelf works from
 * those members, so it needs that call first for the same frame. DrawnKind turns the loaded menu
 * value into a pattern that can be drawn, and the result picks the pass. The constructor registers
 * the passes and unprepare releases them.
 */
#include "Render/Effects/Transition/LinearWipe.h"

#include <string>

#include "Render/Effects/Geometric/EffectDrawSize.h"
#include "Render/Effects/Transition/WipeCorners.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Transition_LinearWipeHead_glsl[];
extern const char Render_Effects_Transition_LinearWipeSmooth_glsl[];
extern const char Render_Effects_Transition_LinearWipeStripes_glsl[];
extern const char Render_Effects_Transition_LinearWipeSquares_glsl[];
extern const char Render_Effects_Transition_LinearWipeDiscs_glsl[];
extern const char Render_Effects_Transition_LinearWipeMain_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<LinearWipe> ZELinearWipe(LinearWipe::kMatchName);

// The kind number keeps the program names apart, for example "ZE_Linear_Wipe_2" for squares. Head
// and main are shared, so a change to either reaches all four kinds.
EffectPass pass(int kind, const char* transition) {
    return EffectPass(std::string(LinearWipe::kMatchName) + "_" + std::to_string(kind),
                      std::string(Render_Effects_Transition_LinearWipeHead_glsl) + transition +
                          Render_Effects_Transition_LinearWipeMain_glsl,
                      EffectPassNaming::kB);
}

}  // namespace

const ParameterTable<LinearWipe>& LinearWipe::Parameters() {
    using Row = ParameterTable<LinearWipe>::Row;
    using E = LinearWipe;
    // Row order matters: the Parameter enumerators count rows from 0, so kFeatherType (3) is the
    // fourth row although its own number is 4.
    static const ParameterTable<LinearWipe> table({
        Row::Percent(1, "Progress", &E::mCompletion, 0.0),
        Row::Number(2, "Angle", &E::mAngle, 0.0),
        Row::Integer(3, "Feather", &E::mFeather, 200),
        // 1-based; the stored default -1 reads as -2 and is drawn as the smooth ramp.
        Row::Scalar(ParameterKind::kMenu, 4, "Feather Type", &E::mFeatherKind, -1, {}, {}),
        Row::Integer(5, "Shape Size", &E::mShapeSize, 0),
    });
    return table;
}

// The result is always 0 to 3, so drawSelf can index mPasses with it directly. Loaded kind 2 with
// Shape Size 20 stays 2, with Shape Size 0 it becomes 0, and loaded kind 7 becomes 0.
int LinearWipe::DrawnKind(int loadedKind, int shapeSize) {
    if (loadedKind < kSmooth || loadedKind > kDiscs) return kSmooth;
    if (loadedKind != kSmooth && shapeSize <= 0) return kSmooth;
    return loadedKind;
}

// The passes stand in FeatherKind order because drawSelf indexes them by kind.
LinearWipe::LinearWipe(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPasses{pass(kSmooth, Render_Effects_Transition_LinearWipeSmooth_glsl),
              pass(kStripes, Render_Effects_Transition_LinearWipeStripes_glsl),
              pass(kSquares, Render_Effects_Transition_LinearWipeSquares_glsl),
              pass(kDiscs, Render_Effects_Transition_LinearWipeDiscs_glsl)} {
    Parameters().create(*mStreamGroup, mParameters);
    // A value mixed between two keys would name a kind that neither key chose: halfway from 1 to 3
    // is 2.
    if (const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(kFeatherType))
        stream->setHoldOnly(true);
    for (const EffectPass& p : mPasses) p.registerProgram(layer);
}

// The loaded values are not copied; they hold their header defaults until prepareForFrame runs on
// the copy.
LinearWipe::LinearWipe(const LinearWipe& other)
    : RenderEffect(other),
      mPasses{other.mPasses[0], other.mPasses[1], other.mPasses[2], other.mPasses[3]} {}

void LinearWipe::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

bool LinearWipe::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || layer == nullptr || mCompletion == 0.0f) return false;
    const int kind = DrawnKind(mFeatherKind, mShapeSize);
    // -1 and -2 (a stored 0 and the stored default) are the smooth ramp without a word.
    if (kind != mFeatherKind && (mFeatherKind > kSmooth || mFeatherKind < -2)) {
        mKindWarning.warn("ZE_Linear_Wipe: Feather Type %d with Shape Size %d is drawn smooth",
                          mFeatherKind + 1, mShapeSize);
    }
    const Vec2i size = EffectDrawPixels(*this);
    const float width = static_cast<float>(size.x);
    const float height = static_cast<float>(size.y);
    EffectPass& p = mPasses[kind];
    GLShader* shader = p.begin(layer, *input, true, false, "t0");
    if (shader == nullptr) return false;
    // The corners and the "angle" uniform must get the same negated angle, or the edge would not
    // match its corner points.
    WipeCorners::Compute(WipeCornerTable::kLinearWipe, -mAngle, width, height)
        .apply(*shader, "startPoint", "corner", "corner2");
    shader->setUniform2f("viewSize", width, height);
    shader->setUniform1f("completion", mCompletion);
    shader->setUniform1f("angle", -mAngle);
    shader->setUniform1f("feather", static_cast<float>(layer->convertByResolutionRatio(mFeather)));
    shader->setUniform1f("featherSize",
                         static_cast<float>(layer->convertByResolutionRatio(mShapeSize)));
    p.draw();
    return true;
}

void LinearWipe::unprepare() {
    for (EffectPass& p : mPasses) p.release();
    // Back to the unset kind, which draws smooth without a warning.
    mFeatherKind = -1;
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
