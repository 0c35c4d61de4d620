/*
 * Runs one distance field from picture to finished texture. draw turns the caller's layer-pixel
 * arguments into flood pixels, sizes the texture pair, and then chains the seed, flood and output
 * passes, each reading what the step before left in the pair's read texture. An optional blur
 * works on that same texture at the end, so the caller finds the result there either way. A failed
 * step stops the chain.
 */
#include "Render/Effects/DistanceField/DistanceField.h"

#include <algorithm>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/Common/GaussianBlurRender.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Log/corelog/ZELog.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_DistanceField_DistanceFieldSeedFragment_glsl[];
extern const char Render_Effects_DistanceField_DistanceFieldFloodFragment_glsl[];
extern const char Render_Effects_DistanceField_DistanceFieldOutputFragment_glsl[];

namespace Tolvane::Core {

DistanceField::DistanceField(RenderPassOwner* layer)
    : mLayer(layer),
      mSeed("Neon_FirstShader", Render_Effects_DistanceField_DistanceFieldSeedFragment_glsl,
            EffectPassNaming::kB),
      mFlood("Neon_jfaShader", Render_Effects_DistanceField_DistanceFieldFloodFragment_glsl,
             EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mOutput("Neon_outputShader", Render_Effects_DistanceField_DistanceFieldOutputFragment_glsl,
              EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mPair(layer) {
    mSeed.registerProgram(layer);
    mFlood.registerProgram(layer);
    mOutput.registerProgram(layer);
}

DistanceField::~DistanceField() { unprepare(); }

// Also run by the destructor. Resetting the blur to null is what makes the next draw create a new
// one.
void DistanceField::unprepare() {
    mPair.release();
    mSeed.release();
    mFlood.release();
    mOutput.release();
    mBlur.reset();
}

bool DistanceField::draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size,
                         int downsample, int iterations, Type type, float distance, float smooth) {
    if (!input || mLayer == nullptr) return false;
    if (!JumpFlood::Available(mLayer)) {
        ZELogError("Distance field: half-float textures cannot be drawn into; no field");
        return false;
    }
    if (!mBlur) mBlur = std::make_unique<GaussianBlurRender>(false);
    downsample = JumpFlood::ClampDownsample(downsample);
    iterations = std::clamp(iterations, 1, JumpFlood::kMaxFloodLevel);
    // The output pass measures in flood pixels, so the limit is scaled like the picture: a
    // distance of 100 at resolution ratio 0.5 and downsample 2 becomes 25. A distance of 0 is
    // raised to the minimum, since the limit is a divisor.
    mDistanceLimit = std::max(distance * mLayer->resolutionRatio() / static_cast<float>(downsample),
                              kMinDistanceLimit);
    // The size taken without the layer is meant for the blur alone; the pair and the shaders work
    // at floodSize.
    const Vec2i unscaled = JumpFlood::FloodSize(nullptr, size.x, size.y, downsample);
    const Vec2i floodSize = JumpFlood::FloodSize(mLayer, size.x, size.y, downsample);
    if (floodSize.x <= 0 || floodSize.y <= 0) {
        ZELogError("Distance field: nothing to flood at %d x %d", floodSize.x, floodSize.y);
        return false;
    }
    if (!mPair.begin(floodSize)) return false;
    const float w = static_cast<float>(floodSize.x);
    const float h = static_cast<float>(floodSize.y);

    bool drawn = mPair.pass(mSeed, *input, [&](GLShader& shader) {
        shader.setUniform2f("viewSize", w, h);
        shader.setUniform1f("inner", type == kInner ? 1.0f : 0.0f);
    });
    // The short circuit skips the flood after a failed seed pass, which would have left no
    // coordinates to spread.
    drawn = drawn && mPair.flood(mFlood, iterations);
    if (drawn) {
        drawn = mPair.pass(mOutput, *mPair.readTexture(), [&](GLShader& shader) {
            shader.setUniform2f("mapSize", w, h);
            shader.setUniform1f("distLimit", mDistanceLimit);
        });
    }
    if (!drawn) return false;
    if (smooth >= 1.0f) {
        mBlur->setBlurScale(smooth);
        // After the output pass nothing needs the write texture any more, so it serves as the
        // blur's scratch. The blur needs one because the field is both its source and its target.
        mBlur->setTempTexture(mPair.writeTexture());
        const std::shared_ptr<GLTexture> field = mPair.readTexture();
        drawn = WithTempTarget(mLayer, field,
                               [&] { return mBlur->draw(mLayer, unscaled, field, 1.0f); });
        // Taken back so that the blur does not carry a texture of the pair into a later draw.
        mBlur->setTempTexture(nullptr);
    }
    return drawn;
}

}  // namespace Tolvane::Core
