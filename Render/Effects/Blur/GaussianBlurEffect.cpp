/*
 * Feeds a keyframed size, an optional colour and an optional rect to a GaussianBlurRender, which
 * does the drawing. prepareForFrame loads the size, bounds it and passes it on scaled to the
 * frame's resolution; drawSelf then sets style and rect and draws. The kernel lives in the
 * renderer, so the radius and sigma getters and the shader text reflect what was last set there.
 */
#include "Render/Effects/Blur/GaussianBlurEffect.h"

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectSizeLimit.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<GaussianBlurEffect> GaussianBlurEffectHelper(GaussianBlurEffect::kMatchName);
RenderEffectRegistrar<GaussianBlurEffect> FastBlurEffect("ADBE Fast Blur");
RenderEffectRegistrar<GaussianBlurEffect> BoxBlurEffect("ADBE Box Blur2");
RenderEffectRegistrar<GaussianBlurEffect> GaussianBlur2Effect("ADBE Gaussian Blur 2");
RenderEffectRegistrar<GaussianBlurEffect> GaussianBlurLegacyEffect("ADBE Gaussian Blur");

// The first parameter of each blur the effect stands in for.
const char* const kAliasKeys[] = {"ADBE Box Blur2-0001", "ADBE Gaussian Blur 2-0001",
                                  "ADBE Gaussian Blur-0001", "ADBE Fast Blur-0001"};

// Numbers in the generated shaders: four significant digits.
constexpr int kDigits = 4;

}  // namespace

const ParameterTable<GaussianBlurEffect>& GaussianBlurEffect::Parameters() {
    using Row = ParameterTable<GaussianBlurEffect>::Row;
    static const ParameterTable<GaussianBlurEffect> table({
        Row::Number(1, "Blur Scale", &GaussianBlurEffect::mBlurScale, 0.0),
    });
    return table;
}

// The negative colour means colour mode starts switched off.
GaussianBlurEffect::GaussianBlurEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName), mColor(-1.0f, -1.0f, -1.0f, -1.0f) {
    Parameters().create(*mStreamGroup, mParameters);
    // Has to follow create, since it looks up the stream that create makes.
    addMatchNameForStream();
}

GaussianBlurEffect::GaussianBlurEffect(const GaussianBlurEffect& other)
    : RenderEffect(other), mColor(other.mColor), mBlurScale(other.mBlurScale) {
    // The renderer itself is not copied, so its kernel is carried over by hand; otherwise the copy
    // would report the radius and sigma of a fresh one.
    mRender.setKernel(other.mRender.kernel());
    // The copy has a Blur Scale stream of its own, and the alias keys must lead to that one.
    addMatchNameForStream();
}

GaussianBlurEffect::~GaussianBlurEffect() = default;

// Binds the four foreign keys to the single stream, so a value stored under "ADBE Fast Blur-0001",
// for instance, arrives as Blur Scale. Without a stream there is nothing to bind.
void GaussianBlurEffect::addMatchNameForStream() {
    const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(kBlurScale);
    if (!stream) return;
    for (const char* key : kAliasKeys) mStreamGroup->addMatchNameForStream(key, stream);
}

void GaussianBlurEffect::setBlurScale(float px) {
    mParameters.setConstant(kBlurScale,
                            PropertyValue(static_cast<double>(px), PropertyValue::kNumber));
}

// Edits a copy of the kernel and hands it back through setKernel. The result is the radius before
// rounding, so it can differ from sampleRadius(): size 2 returns about 5.61 while the sample
// radius becomes 6.
float GaussianBlurEffect::calculateSampleRadiusAndSigmaFromPixel(float px) {
    GaussianBlurKernel kernel = mRender.kernel();
    const float radius = kernel.setFromPixel(px);
    mRender.setKernel(kernel);
    return radius;
}

bool GaussianBlurEffect::colorMode() const {
    return mColor.r >= 0.0f && mColor.g >= 0.0f && mColor.b >= 0.0f && mColor.a >= 0.0f;
}

void GaussianBlurEffect::setColor(const ColorT<float>& color) {
    if (mColor.equal(color)) return;
    mColor = color;
}

void GaussianBlurEffect::setRect(const RectT<float>& rect) { mRect = rect; }

// Shared by drawSelf and both shader text getters, so the text they return is made with the same
// style as the one drawn.
void GaussianBlurEffect::applyStyle() {
    GaussianBlurRender::Style style;
    style.upright = true;
    style.straightOutput = !colorMode();
    // A colour with just some negative components, such as 1, 0, 0, -1, is replaced as a whole, so
    // the renderer gets either a full colour or none.
    style.color = colorMode() ? mColor : ColorT<float>(-1.0f, -1.0f, -1.0f, -1.0f);
    style.digits = kDigits;
    mRender.setStyle(style);
    // The layer's picture holds straight colour: premultiplied before it is averaged, divided by
    // the blurred alpha after. A solid colour with the blurred alpha needs the alpha alone.
    mRender.setPremultiplied(colorMode());
}

// Not const, because it writes the style into the renderer first.
std::string GaussianBlurEffect::getVertexFunction() {
    applyStyle();
    return mRender.getVertexFunction();
}

std::string GaussianBlurEffect::getFragmentFunction() {
    applyStyle();
    return mRender.getFragmentFunction();
}

void GaussianBlurEffect::prepareForFrame(const TimeUnit& time) {
    RenderPass::prepareForFrame(time);
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    // The bound is in template pixels, so it is applied to the loaded value before the ratio. A
    // Blur Scale of 20 at ratio 0.5 reaches the renderer as 10; without a layer the ratio is 1.
    mBlurScale = EffectHeldSize(mBlurScale, mSizeWarning, kMatchName, "Blur Scale");
    const float ratio = mParent != nullptr ? mParent->resolutionRatio() : 1.0f;
    mRender.setBlurScale(mBlurScale * ratio);
}

bool GaussianBlurEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    // The colour may have changed since the last frame, so the style is set again before each
    // draw.
    applyStyle();
    // An empty rect draws the whole size, whatever the size of this frame.
    mRender.setClipRect(mRect);
    return mRender.draw(mParent, EffectWorkingSize(*this), input, 0.0f);
}

void GaussianBlurEffect::unprepare() {
    mRender.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
