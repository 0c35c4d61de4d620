/*
 * Wipes a layer along a straight edge in one shader pass. prepareForFrame loads completion, angle
 * and emergence for the frame, and drawSelf then turns the angle and the draw size into a start
 * point and two corners, which it hands to the shader with the loaded values. drawSelf ignores its
 * time argument, so prepareForFrame has to run first for the same frame.
 */
#include "Render/Effects/Transition/AdobeLinearWipe.h"

#include "Render/Effects/Geometric/EffectDrawSize.h"
#include "Render/Effects/Transition/WipeCorners.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Transition_AdobeLinearWipeFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<AdobeLinearWipe> LinearWipe(AdobeLinearWipe::kMatchName);

}  // namespace

const ParameterTable<AdobeLinearWipe>& AdobeLinearWipe::Parameters() {
    using Row = ParameterTable<AdobeLinearWipe>::Row;
    using E = AdobeLinearWipe;
    static const ParameterTable<AdobeLinearWipe> table({
        Row::Percent(1, "Percent", &E::mCompletion, 0.0),
        Row::Number(2, "Angle", &E::mAngle, 90.0),
        Row::Number(3, "Emergence", &E::mEmergence, 0.0),
    });
    return table;
}

AdobeLinearWipe::AdobeLinearWipe(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Transition_AdobeLinearWipeFragment_glsl,
            EffectPassNaming::kB) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// The loaded values are not carried over; the copy holds the defaults, such as an angle of 90,
// until its own prepareForFrame.
AdobeLinearWipe::AdobeLinearWipe(const AdobeLinearWipe& other)
    : RenderEffect(other), mPass(other.mPass) {}

void AdobeLinearWipe::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

bool AdobeLinearWipe::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || layer == nullptr) return false;
    const Vec2i size = EffectDrawPixels(*this);
    const float width = static_cast<float>(size.x);
    const float height = static_cast<float>(size.y);
    GLShader* shader = mPass.begin(layer, *input, true, false, "currTexture");
    // No uniform may be set without a shader, so a pass that cannot begin ends the draw here.
    if (shader == nullptr) return false;
    // The corners are computed from the same width and height that go out as viewSize, which keeps
    // both in draw pixels.
    WipeCorners::Compute(WipeCornerTable::kAdobeWipe, mAngle, width, height)
        .apply(*shader, "startPoint", "corner", "corner2");
    std::shared_ptr<RenderSettings> settings = layer->renderSettings();
    shader->setUniform2f("viewSize", width, height);
    shader->setUniform1f("completion", mCompletion);
    shader->setUniform1f("wipeAngle", mAngle);
    // The emergence is a length, so it must follow the render resolution as the draw size does;
    // without settings it is used unconverted.
    shader->setUniform1f("emergence",
                         settings ? settings->convertByResolutionRatio(mEmergence) : mEmergence);
    mPass.draw();
    return true;
}

void AdobeLinearWipe::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
