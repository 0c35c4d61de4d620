/*
 * Builds a distance field from an input picture by jump flooding and optionally smooths it. draw()
 * seeds the texture pair from the input, floods it, turns the flooded coordinates into the field
 * in an output pass and blurs that in place. On success the field lies in the pair's read texture;
 * a failing step skips the ones after it.
 */
#include "Render/Effects/DistanceField/Neon3DDistanceField.h"

#include <algorithm>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/DistanceField/DistanceFieldBlurRender.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Log/corelog/ZELog.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_DistanceField_Neon3DSeedFragment_glsl[];
extern const char Render_Effects_DistanceField_Neon3DFloodFragment_glsl[];
extern const char Render_Effects_DistanceField_Neon3DOutputFragment_glsl[];

namespace Tolvane::Core {

Neon3DDistanceField::Neon3DDistanceField(RenderPassOwner* layer)
    : mLayer(layer),
      mSeed("Neon3DInitShader", Render_Effects_DistanceField_Neon3DSeedFragment_glsl,
            EffectPassNaming::kB),
      mFlood("Neon3DJfaShader", Render_Effects_DistanceField_Neon3DFloodFragment_glsl,
             EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mOutput("Neon3DOutputShader", Render_Effects_DistanceField_Neon3DOutputFragment_glsl,
              EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mBlur(std::make_unique<Neon3DGaussianBlurRender>(false)),
      mPair(layer) {
    mSeed.registerProgram(layer);
    mFlood.registerProgram(layer);
    mOutput.registerProgram(layer);
}

Neon3DDistanceField::~Neon3DDistanceField() { unprepare(); }

int Neon3DDistanceField::CalculateJFAIteration(int distance, int downsample) {
    return JumpFlood::CalculateJFAIteration(distance, downsample, kMinIterations);
}

// Also called by the destructor. A later draw() can follow, because mPair.begin() makes the
// textures again.
void Neon3DDistanceField::unprepare() {
    mPair.release();
    mSeed.release();
    mFlood.release();
    mOutput.release();
}

bool Neon3DDistanceField::draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size,
                               int downsample, float distance, float smooth) {
    if (!input || mLayer == nullptr) return false;
    if (!JumpFlood::Available(mLayer)) {
        ZELogError("3D neon distance field: half-float textures cannot be drawn into; no field");
        return false;
    }
    const float blurSize = smooth * mLayer->resolutionRatio();
    downsample = JumpFlood::ClampDownsample(downsample);
    mIterations = CalculateJFAIteration(SaturatingCast<int>(distance), downsample);
    // The limit is in downsampled pixels: distance 100 at downsample 4 gives 25, unless
    // kMinDistanceLimit is larger.
    const float limit = std::max(distance / static_cast<float>(downsample), kMinDistanceLimit);
    // The size without the resolution ratio, needed only by the blur; the textures use floodSize.
    const Vec2i base = JumpFlood::FloodSize(nullptr, size.x, size.y, downsample);
    const Vec2i floodSize = JumpFlood::FloodSize(mLayer, size.x, size.y, downsample);
    if (floodSize.x <= 0 || floodSize.y <= 0) return false;
    if (!mPair.begin(floodSize)) return false;
    const float w = static_cast<float>(floodSize.x);
    const float h = static_cast<float>(floodSize.y);

    bool drawn = mPair.pass(mSeed, *input, [](GLShader&) {});
    drawn = drawn && mPair.flood(mFlood, mIterations);
    if (drawn) {
        // Held before the output pass, which writes the other texture and then swaps the two.
        const std::shared_ptr<GLTexture> flood = mPair.readTexture();
        drawn = mPair.pass(
            mOutput, *input,
            [&](GLShader& shader) {
                // Unit 0 holds the input picture under the name screenTexture, so the flood result
                // goes to unit 1.
                mOutput.bindTexture("t0", flood->id, 1);
                shader.setUniform2f("mapSize", w, h);
                shader.setUniform1f("distLimit", limit);
            },
            "screenTexture");
    }
    if (!drawn) return false;
    // A radius below one rendered pixel is skipped and the field stays as the output pass left it.
    if (blurSize >= 1.0f) {
        mBlur->setBlurScale(blurSize);
        // The output pass has already consumed the flood result, so its texture can serve as
        // scratch space and no third one is needed.
        mBlur->setTempTexture(mPair.writeTexture());
        const std::shared_ptr<GLTexture> field = mPair.readTexture();
        drawn =
            WithTempTarget(mLayer, field, [&] { return mBlur->draw(mLayer, base, field, 1.0f); });
        // Drops the blur's reference, so that the pair alone decides when the texture is given
        // back.
        mBlur->setTempTexture(nullptr);
    }
    return drawn;
}

}  // namespace Tolvane::Core
