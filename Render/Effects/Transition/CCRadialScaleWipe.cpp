/*
 * Wipes a layer by a circle around a chosen centre, in one shader pass. prepareForFrame loads the
 * parameters, and drawSelf moves the centre into the pixels of the draw, derives from it the
 * radius that reaches the whole picture and passes both to the shader with the completion and the
 * direction.
 */
#include "Render/Effects/Transition/CCRadialScaleWipe.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Geometric/EffectDrawSize.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Transition_RadialScaleWipeFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<CCRadialScaleWipe> RadialScaleWipe(CCRadialScaleWipe::kMatchName);

}  // namespace

const ParameterTable<CCRadialScaleWipe>& CCRadialScaleWipe::Parameters() {
    using Row = ParameterTable<CCRadialScaleWipe>::Row;
    using E = CCRadialScaleWipe;
    static const ParameterTable<CCRadialScaleWipe> table({
        Row::Point2D(2, "Center", &E::mCenter, Vec2T<float>(0.5f, 0.5f)),
        Row::Number(1, "Completion", &E::mCompletion, 0.0),
        Row::Checkbox(3, "Reverse Transition", &E::mReverse, false),
    });
    return table;
}

// Gives the distance from c to the farthest corner of a w x h picture by taking the farther side
// on each axis. For c = (480, 270) in 1920 x 1080, dx is 1440 and dy is 810, which gives about
// 1652. The absolute values keep this right for a centre outside the picture: x = -100 gives a dx
// of 2020.
float CCRadialScaleWipe::MaxRadius(const Vec2T<float>& c, float w, float h) {
    const float dx = std::max(std::fabs(c.x), std::fabs(w - c.x));
    const float dy = std::max(std::fabs(c.y), std::fabs(h - c.y));
    return std::sqrt(dx * dx + dy * dy);
}

CCRadialScaleWipe::CCRadialScaleWipe(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Transition_RadialScaleWipeFragment_glsl,
            EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// Only the base and the pass are copied; centre, completion and direction wait for the copy's own
// prepareForFrame.
CCRadialScaleWipe::CCRadialScaleWipe(const CCRadialScaleWipe& other)
    : RenderEffect(other), mPass(other.mPass) {}

void CCRadialScaleWipe::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

bool CCRadialScaleWipe::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || layer == nullptr) return false;
    const Vec2i size = EffectDrawPixels(*this);
    const float width = static_cast<float>(size.x);
    const float height = static_cast<float>(size.y);
    // The centre in the draw's pixels: layer pixels moved by the layer's place in the texture.
    Vec2T<float> centre = mCenter + layer->layerSizeExtendData().offset;
    // Converted after the offset is added, so that the offset is scaled too; the other order would
    // add layer pixels to a centre already in draw pixels.
    if (std::shared_ptr<RenderSettings> settings = layer->renderSettings())
        centre = settings->convertByResolutionRatio(centre);
    GLShader* shader = mPass.begin(layer, *input, true, false, "currTexture");
    if (shader == nullptr) return false;
    // The centre, width and height must share one unit here, hence the converted centre and not
    // mCenter.
    shader->setUniform1f("maxRadius", MaxRadius(centre, width, height));
    shader->setUniform2f("viewSize", width, height);
    shader->setUniform1f("completion", mCompletion);
    shader->setUniform1f("reverseTransition", mReverse ? 1.0f : 0.0f);
    shader->setUniform2f("center", centre);
    mPass.draw();
    return true;
}

void CCRadialScaleWipe::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
