/*
 * Extracts the bright parts of the input into a pyramid of blurred textures, merges them by weight
 * into one temporary glow texture and blends that over the input. prepareForFrame loads the
 * parameters and makes the two renderers; drawSelf runs the stages in order, each reading what the
 * one before produced. The renderers and the pyramid are kept between frames and dropped by
 * unprepare.
 */
#include "Render/Effects/Light/GlowEffect.h"

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<GlowEffect> GlowEffectHelper(GlowEffect::kMatchName);

}  // namespace

const ParameterTable<GlowEffect>& GlowEffect::Parameters() {
    using Row = ParameterTable<GlowEffect>::Row;
    static const ParameterTable<GlowEffect> table({
        Row::Percent(1, "Threshold", &GlowEffect::mThreshold, 80.0),
        Row::Percent(2, "Size", &GlowEffect::mSize, 50.0),
        Row::Percent(3, "Intensity", &GlowEffect::mIntensity, 50.0),
        // Not a clamped menu: values outside 1..5 blend with Add.
        Row::Integer(4, "Blend Mode", &GlowEffect::mBlendMode, 2),
    });
    return table;
}

GlowEffect::GlowEffect(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
    if (const auto& mode = mParameters.stream(kBlendMode)) mode->setHoldOnly(true);
}

// The parameter members start from their defaults and hold the copied streams' values only after
// prepareForFrame has loaded them.
GlowEffect::GlowEffect(const GlowEffect& other) : RenderEffect(other) {}

GlowEffect::~GlowEffect() = default;

void GlowEffect::ComputeWeights(std::vector<float>& weights, int levelCount, float intensity,
                                float size) {
    weights.clear();
    if (levelCount < 1) return;
    weights.resize(static_cast<size_t>(levelCount) * 2);
    const float step = static_cast<float>(1.0 / levelCount);
    for (int i = 0; i < levelCount; ++i) {
        // c falls from 1 in equal steps while d rises to 1, so Size alone sets the first level and
        // counts less for each later one. Four levels with size 0.5 and intensity 1 give 0.5, 0.5,
        // 0.625 and 0.875.
        const float c = 1.0f - step * static_cast<float>(i);
        const float d = (step + 1.0f) - c;
        const float m = d == size ? d : c * size + (1.0f - c) * d;
        weights[2 * static_cast<size_t>(i)] = m * intensity;
        weights[2 * static_cast<size_t>(i) + 1] = 0.0f;
    }
}

GaussianBlurPyramid* GlowEffect::getPyramid(int width, int height) {
    if (!mPyramid || mPyramid->width() != width || mPyramid->height() != height) {
        // The old pyramid is freed before the new one is made, so the two never hold memory
        // together. The pointer handed out stays owned here and dies with the next change of size
        // or unprepare.
        mPyramid.reset();
        mPyramid =
            std::make_unique<GaussianBlurPyramid>(mParent, width, height, kMaxHalvings, kLevels);
    }
    return mPyramid.get();
}

void GlowEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    if (!mBlendRender) mBlendRender = std::make_unique<BlendRender>(mParent);
    if (!mMergeRender) mMergeRender = std::make_unique<MergeRender>(mParent);
    RenderPass::prepareForFrame(time);
}

bool GlowEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    // Repeated from prepareForFrame so that a draw after unprepare still has its renderers.
    if (!mBlendRender) mBlendRender = std::make_unique<BlendRender>(mParent);
    if (!mMergeRender) mMergeRender = std::make_unique<MergeRender>(mParent);
    const Vec2i size = EffectScaledWorkingSize(*this);
    GaussianBlurPyramid* pyramid = getPyramid(size.x, size.y);
    // A picture of 2 pixels or less has no level to glow from: the input passes.
    if (!pyramid->createPyramid(input, kBaseBlur, mThreshold)) return false;
    // Must follow createPyramid: the weights are spread over the levels it really built, which for
    // a small picture can be fewer than kLevels.
    ComputeWeights(mWeights, pyramid->numLayer(), mIntensity, mSize);
    std::shared_ptr<GLTexture> glow = EffectTempTexture(mParent, size.x, size.y);
    if (!glow) return false;
    // The levels are summed into a texture of their own because the blend below needs the finished
    // glow as a source beside the input.
    WithTempTarget(mParent, glow, [&] {
        mMergeRender->draw(pyramid->blurTexs(), mWeights);
        return true;
    });
    mBlendRender->draw(input, glow, glowBlendMode(), 0.0f);
    return true;
}

void GlowEffect::unprepare() {
    mBlendRender.reset();
    mMergeRender.reset();
    mPyramid.reset();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
