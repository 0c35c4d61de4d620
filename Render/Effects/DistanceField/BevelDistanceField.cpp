/*
 * Builds the bevel's height map on a pair of flood textures that take turns as source and target.
 * A seed pass reads the picture, flood passes spread the nearest coordinates, and the output pass
 * turns distances into heights, optionally followed by a blur. Each step needs the result of the
 * one before, so the first failure ends the draw. The finished field is what readTexture()
 * returns.
 */
#include "Render/Effects/DistanceField/BevelDistanceField.h"

#include <algorithm>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/DistanceField/DistanceFieldBlurRender.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Log/corelog/ZELog.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_DistanceField_BevelSeedFragment_glsl[];
extern const char Render_Effects_DistanceField_BevelFloodFragment_glsl[];
extern const char Render_Effects_DistanceField_BevelHeightFragment_glsl[];

namespace Tolvane::Core {

BevelDistanceField::BevelDistanceField(RenderPassOwner* layer)
    : mLayer(layer),
      mSeed("BevelFirstShader", Render_Effects_DistanceField_BevelSeedFragment_glsl,
            EffectPassNaming::kB),
      mFlood("BevelJfaShader", Render_Effects_DistanceField_BevelFloodFragment_glsl,
             EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mOutput("BevelOutputShader", Render_Effects_DistanceField_BevelHeightFragment_glsl,
              EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mBlur(std::make_unique<BevelGaussianBlurRender>(false)),
      mPair(layer) {
    mSeed.registerProgram(layer);
    mFlood.registerProgram(layer);
    mOutput.registerProgram(layer);
}

BevelDistanceField::~BevelDistanceField() { unprepare(); }

// The destructor calls this too, so a second call in a row must do no harm.
void BevelDistanceField::unprepare() {
    mPair.release();
    mSeed.release();
    mFlood.release();
    mOutput.release();
}

bool BevelDistanceField::draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size,
                              int downsample, int iterations, float endDistance, float smooth,
                              float gamma, float startClip, float edgeClip, float edgeFeather) {
    if (!input || mLayer == nullptr) return false;
    if (!JumpFlood::Available(mLayer)) {
        ZELogError("Bevel distance field: half-float textures cannot be drawn into; no field");
        return false;
    }
    downsample = JumpFlood::ClampDownsample(downsample);
    iterations = std::clamp(iterations, 1, JumpFlood::kMaxFloodLevel);
    // Distances are measured in flood pixels, so the limit shrinks with the picture: an end
    // distance of 100 at a downsample of 4 gives 25. The floor keeps it above zero for an end
    // distance of 0.
    const float limit = std::max(endDistance / static_cast<float>(downsample), kMinDistanceLimit);
    // The same rule gives two sizes: the one computed without a layer is handed to the blur, the
    // one for the layer sizes the texture pair.
    const Vec2i base = JumpFlood::FloodSize(nullptr, size.x, size.y, downsample);
    const Vec2i floodSize = JumpFlood::FloodSize(mLayer, size.x, size.y, downsample);
    if (floodSize.x <= 0 || floodSize.y <= 0) return false;
    if (!mPair.begin(floodSize)) return false;

    bool drawn = mPair.pass(mSeed, *input, [](GLShader&) {});
    // A failed seed skips the flood through the short circuit.
    drawn = drawn && mPair.flood(mFlood, iterations);
    if (drawn) {
        // The height pass reads the flood on unit 0 and the picture, through its flip, on unit 1.
        const std::shared_ptr<GLTexture> flood = mPair.readTexture();
        // The picture is the pass's own input, under the name screenTexture, while the flood is
        // bound by hand as t0 on unit 1. The local pointer keeps hold of the flood result whatever
        // the pair does during the pass.
        drawn = mPair.pass(
            mOutput, *input,
            [&](GLShader& shader) {
                mOutput.bindTexture("t0", flood->id, 1);
                shader.setUniform1f("distLimit", limit);
                shader.setUniform1f("gamma", gamma);
                shader.setUniform1f("startClip", startClip);
                shader.setUniform1f("edgeClip", edgeClip);
                shader.setUniform1f("edgeFeather", edgeFeather);
            },
            "screenTexture");
    }
    if (!drawn) return false;
    // The blur reads the field and also ends in it, with the pair's other texture for its first
    // pass, so readTexture() still names the result. Below 1 the field stays unblurred.
    if (smooth >= 1.0f) {
        mBlur->setBlurScale(smooth);
        mBlur->setTempTexture(mPair.writeTexture());
        const std::shared_ptr<GLTexture> field = mPair.readTexture();
        drawn =
            WithTempTarget(mLayer, field, [&] { return mBlur->draw(mLayer, base, field, 1.0f); });
        // Cleared after a failed blur as well, so that the blur does not hold on to a texture of
        // the pair.
        mBlur->setTempTexture(nullptr);
    }
    return drawn;
}

}  // namespace Tolvane::Core
