/*
 * Draws one of two blurs, picked per frame from the loaded strength and amount. prepareForFrame
 * must run first: it reads the streams into mStrength and mAmount, which drawSelf then uses
 * without looking at the streams again. In the reduced path the picture goes from the input to a
 * shrunk texture, to a blurred one of the same size, and is enlarged into the caller's
 * destination. The renderers outlive a frame, are dropped by unprepare and are built again on
 * demand.
 */
#include "Render/Effects/Blur/FastBlur.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<FastBlur> FastBlurHelper(FastBlur::kMatchName);

}  // namespace

// The rows stand in the order of the Parameter enum, whose values select the streams, so a new row
// needs its enum value at the same position.
const ParameterTable<FastBlur>& FastBlur::Parameters() {
    using Row = ParameterTable<FastBlur>::Row;
    static const ParameterTable<FastBlur> table({
        Row::Integer(1, "Blur Strength", &FastBlur::mStrength, 1),
        Row::Integer(2, "Blur Amount", &FastBlur::mAmount, 8),
    });
    return table;
}

FastBlur::FastBlur(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
    if (const auto& strength = mParameters.stream(kBlurStrength)) strength->setHoldOnly(true);
}

// Strength, amount and both log flags start from their in-class defaults, so a copy holds 1 and 8
// until its own prepareForFrame and may log its warnings once more.
FastBlur::FastBlur(const FastBlur& other) : RenderEffect(other) {}

FastBlur::~FastBlur() = default;

void FastBlur::setBlurStrength(unsigned int strength) {
    if (const auto& stream = mParameters.stream(kBlurStrength)) {
        stream->setDefaultValue(
            PropertyValue(static_cast<double>(strength), PropertyValue::kNumber));
    }
}

void FastBlur::setBlurRadius(float amount) {
    if (const auto& stream = mParameters.stream(kBlurAmount)) {
        stream->setDefaultValue(PropertyValue(static_cast<double>(amount), PropertyValue::kNumber));
    }
}

// The shrunk and blurred pictures hold premultiplied colour: the shrink premultiplies, the
// Gaussian reads them as stored and the enlargement divides by alpha again. They and the
// Gaussian's own sums are kept in EffectPreciseFormat, so that the division by a faint alpha
// divides no rounded bytes.
void FastBlur::makeRenderers() {
    // Each renderer is made only when its pointer is empty, so repeated calls cost little and a
    // call after unprepare restores them all.
    if (!mGaussian) {
        mGaussian = std::make_unique<GaussianBlurRender>(false);
        mGaussian->setPreciseSums(true);
    }
    if (!mShrink)
        mShrink = std::make_unique<ResizeEffect>(mParent, ResizeEffect::Mode::kPremultiply);
    if (!mEnlarge) {
        mEnlarge = std::make_unique<ResizeEffect>(mParent, ResizeEffect::Mode::kUnpremultiply);
    }
}

void FastBlur::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    makeRenderers();
    RenderPass::prepareForFrame(time);
}

bool FastBlur::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mAmount == 0 || mParent == nullptr) return false;
    if (mAmount < 0) {
        // The flag belongs to the object and is never cleared, so a negative amount logs once per
        // effect and not once per frame.
        if (!mAmountLogged)
            ZELogWarn("%s: Blur Amount %d is negative; nothing is blurred", kMatchName, mAmount);
        mAmountLogged = true;
        return false;
    }
    // Repeats the call made in prepareForFrame, so the pointers used below are set even if
    // unprepare ran in between.
    makeRenderers();
    const Vec2i size = EffectScaledWorkingSize(*this);
    if (size.x <= 0 || size.y <= 0) return false;
    int blur = mParent->convertByResolutionRatio(mAmount);
    int factor = mStrength;
    if (factor < 1) {
        if (!mStrengthLogged) ZELogWarn("%s: Blur Strength %d works as 1", kMatchName, factor);
        mStrengthLogged = true;
        factor = 1;
    }
    // A ratio that turns the amount into 0 pixels still blurs, at half the shrinking.
    if (blur == 0 && factor >= 2) {
        // lround takes halves away from zero: strength 5 becomes 3, and strength 2 becomes 1,
        // which then takes the full-size path below.
        factor = static_cast<int>(std::lround(factor * 0.5));
        blur = 1;
    }
    if (factor == 1) {
        if (!mStrengthOne) mStrengthOne = std::make_unique<FastBlurStrengthEqualOneRender>(mParent);
        // This path gets the amount before the resolution conversion, in thousandths: 8 is passed
        // as 0.008.
        return mStrengthOne->draw(size, input, static_cast<float>(mAmount) * 0.001f);
    }
    // The division drops the remainder, so 1920 x 1080 at strength 16 gives 120 x 67. A strength
    // larger than a side would give 0, hence the floor of 1.
    const Vec2i small(std::max(size.x / factor, 1), std::max(size.y / factor, 1));
    const ColorFormat format = EffectPreciseFormat(mParent);
    std::shared_ptr<GLTexture> shrunk = EffectTempTexture(mParent, small.x, small.y, format);
    std::shared_ptr<GLTexture> blurred = EffectTempTexture(mParent, small.x, small.y, format);
    if (!shrunk || !blurred) return false;
    if (!WithTempTarget(mParent, shrunk, [&] { return mShrink->draw(small, input); })) {
        return false;
    }
    // The blur is measured in pixels of the small picture, so 8 pixels at strength 4 reach about
    // as far as 32 pixels at full size.
    mGaussian->setBlurScale(static_cast<float>(blur));
    if (!WithTempTarget(mParent, blurred,
                        [&] { return mGaussian->draw(mParent, small, shrunk, 0.0f); })) {
        return false;
    }
    // Runs outside WithTempTarget, so it draws into the caller's destination, and its result
    // becomes that of the whole effect.
    return mEnlarge->draw(size, blurred);
}

void FastBlur::unprepare() {
    mGaussian.reset();
    mShrink.reset();
    mEnlarge.reset();
    mStrengthOne.reset();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
