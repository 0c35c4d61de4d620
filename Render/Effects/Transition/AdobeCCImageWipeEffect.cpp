/*
 * Hides the pixels of a layer in the order given by the picture of another layer. prepareForFrame
 * reads the parameters into fields, and drawSelf fetches the gradient picture, blurs it when asked
 * and then combines it with the input in a single pass. The blur is an inner effect that is
 * created on first need and kept for later frames. generateSourceTime works apart from this path
 * and reads the layer parameter from its stream itself.
 */
#include "Render/Effects/Transition/AdobeCCImageWipeEffect.h"

#include <algorithm>

#include "Render/Effects/Blur/GaussianBlurEffect.h"
#include "Render/Effects/Common/EffectLayerSourceTime.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/Geometric/EffectPictures.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Transition_ImageWipeFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<AdobeCCImageWipeEffect> ImageWipe(AdobeCCImageWipeEffect::kMatchName);

// Channel kinds 0 (red) to 7 (saturation).
constexpr int kLastChannel = 7;

}  // namespace

const ParameterTable<AdobeCCImageWipeEffect>& AdobeCCImageWipeEffect::Parameters() {
    using Row = ParameterTable<AdobeCCImageWipeEffect>::Row;
    using E = AdobeCCImageWipeEffect;
    // The rows stand in the order of the Parameter enum, by which generateSourceTime picks its
    // stream: kLayer is 3, the fourth row, although that row carries the number 5. The menu
    // default 4 counts from one, while mProperty counts from zero and starts at 3.
    static const ParameterTable<AdobeCCImageWipeEffect> table({
        Row::Number(1, "Completion", &E::mCompletion, 0.0),
        // The border softness; the templates give it no name.
        Row::Number(2, "", &E::mBorderSoftness, 0.0),
        Row::Number(4, "Blur", &E::mBlur, 0.0),
        Row::Layer(5, "Layer", &E::mLayer),
        Row::Scalar(ParameterKind::kMenu, 6, "Property", &E::mProperty, 4, {}, {}),
        Row::Checkbox(7, "Inverse Gradient", &E::mInverse, false),
    });
    return table;
}

AdobeCCImageWipeEffect::AdobeCCImageWipeEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(std::string(kMatchName) + "_mShader", Render_Effects_Transition_ImageWipeFragment_glsl,
            EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// The value fields are not copied and start at their defaults, so mCompletion is 0 and drawSelf
// returns false until prepareForFrame has loaded the streams.
AdobeCCImageWipeEffect::AdobeCCImageWipeEffect(const AdobeCCImageWipeEffect& other)
    : RenderEffect(other), mPass(other.mPass) {}

// Defined here because the header only declares GaussianBlurEffect, and unique_ptr needs the
// complete type to delete it.
AdobeCCImageWipeEffect::~AdobeCCImageWipeEffect() = default;

void AdobeCCImageWipeEffect::prepareForFrame(const TimeUnit& time) {
    RenderEffect::prepareForFrame(time);
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
}

std::shared_ptr<GLTexture> AdobeCCImageWipeEffect::blurred(
    const std::shared_ptr<GLTexture>& gradient, const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    std::shared_ptr<GLTexture> target = EffectTempTexture(layer, gradient->width, gradient->height);
    // A failed blur does not stop the wipe: without a temporary texture, or when the blur does not
    // draw, the sharp gradient is returned.
    if (!target) return gradient;
    if (!mBlurEffect) {
        mBlurEffect = std::make_unique<GaussianBlurEffect>(layer);
        mBlurEffect->setIsSubEffect(true);
        mBlurEffect->setUseOwnSize(true);
    }
    // Set on every call because the kept effect may meet a gradient of another size or a new Blur
    // value; a Blur of 20 gives a scale of 10.
    mBlurEffect->setSize(gradient->width, gradient->height);
    mBlurEffect->setBlurScale(mBlur * 0.5f);
    const bool drawn =
        WithTempTarget(layer, target, [&] { return mBlurEffect->draw(gradient, time); });
    return drawn ? target : gradient;
}

bool AdobeCCImageWipeEffect::drawSelf(const std::shared_ptr<GLTexture>& input,
                                      const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    // Written as a negated comparison so that a completion that is not a number is turned away
    // along with zero and negative values.
    if (!input || layer == nullptr || !(mCompletion > 0.0f)) return false;
    // A Property of 10 arrives as 9 and is clamped to 7; the message adds one to both, so it
    // reports 10 and 8.
    const int channel = std::clamp(mProperty, 0, kLastChannel);
    if (channel != mProperty) {
        mPropertyWarning.warn("CC Image Wipe: Property %d is out of range; %d is used",
                              mProperty + 1, channel + 1);
    }
    std::shared_ptr<GLTexture> gradient = EffectLayerPictureOrClear(*this, mLayer, time, input);
    if (!gradient) return false;
    // The blur draws with its own program into its own target, so it has to finish before begin
    // sets up the wipe's pass.
    if (mBlur > 0.0f) gradient = blurred(gradient, time);
    GLShader* shader = mPass.begin(layer, *input, true, false, "colorMap");
    if (shader == nullptr) return false;
    shader->setUniform1i("PropertyChannelType", channel);
    shader->setUniform1f("Completion", mCompletion);
    shader->setUniform1f("BorderSoftness", mBorderSoftness);
    shader->setUniform1f("InverseGridient", mInverse ? 1.0f : 0.0f);
    mPass.bindTexture("gradientMap", gradient->id, 1);
    shader->setUniform1f("gflip", gradient->upsideDown ? -1.0f : 1.0f);
    mPass.draw();
    return true;
}

void AdobeCCImageWipeEffect::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

void AdobeCCImageWipeEffect::generateSourceTime(
    const TimeUnit& time, std::map<std::string, std::vector<double>>& sourceTimes,
    std::set<std::string>& visited) {
    std::string id;
    // Uses a local id at the requested time instead of mLayer, so the call needs no
    // prepareForFrame and leaves the current frame's values alone.
    KeyframeStream::LoadValueForTime(mParameters.stream(kLayer), ZeSeconds2Milli(time.seconds()),
                                     id);
    EffectLayerSourceTime(*this, getLayerFromParam(id, time), time, sourceTimes, visited);
}

}  // namespace Tolvane::Core
