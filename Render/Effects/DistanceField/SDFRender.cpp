/*
 * Turns the alpha of a picture into a distance texture with a seed pass, a run of flood passes and
 * an output pass over one pair of textures, each pass starting from what the one before left. The
 * result stays in the pair, so readTexture() holds a field after a draw that returned true, until
 * the next draw or unprepare().
 */
#include "Render/Effects/DistanceField/SDFRender.h"

#include <algorithm>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/Common/GaussianBlurRender.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Log/corelog/ZELog.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_DistanceField_SDFSeedFragment_glsl[];
extern const char Render_Effects_DistanceField_SDFFloodFragment_glsl[];
extern const char Render_Effects_DistanceField_SDFOutputFragment_glsl[];

namespace Tolvane::Core {

SDFRender::SDFRender(RenderPassOwner* layer)
    : mLayer(layer),
      mSeed("SDFRender_firstShader", Render_Effects_DistanceField_SDFSeedFragment_glsl,
            EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mFlood("SDFRender_JFAShader", Render_Effects_DistanceField_SDFFloodFragment_glsl,
             EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mOutput("SDFRender_OutputShader", Render_Effects_DistanceField_SDFOutputFragment_glsl,
              EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mPair(layer) {
    mSeed.registerProgram(layer);
    mFlood.registerProgram(layer);
    mOutput.registerProgram(layer);
}

SDFRender::~SDFRender() { unprepare(); }

// Runs again from the destructor after an explicit call, so each release here has to tolerate
// being repeated.
void SDFRender::unprepare() {
    mPair.release();
    mSeed.release();
    mFlood.release();
    mOutput.release();
    mBlur.reset();
}

bool SDFRender::draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size, int quality,
                     float maxDist, float smooth) {
    if (!input || mLayer == nullptr) return false;
    if (!JumpFlood::Available(mLayer)) {
        ZELogError("Styler distance field: half-float textures cannot be drawn into; no field");
        return false;
    }
    if (!mBlur) mBlur = std::make_unique<GaussianBlurRender>(false);
    // Clamped first because the level count, the limit and both sizes below depend on the same
    // factor.
    const int downsample = JumpFlood::ClampDownsample(quality);
    // The level count takes the whole pixels of the distance; the limit the distance itself.
    mIterations =
        JumpFlood::CalculateJFAIteration(SaturatingCast<int>(maxDist), downsample, kMinIterations);
    // For example, a maxDist of 16 at a resolution ratio of 0.5 and a downsample of 2 gives 16 *
    // 0.5 / 2 = 4 flood pixels.
    mDistanceLimit = std::max(maxDist * mLayer->resolutionRatio() / static_cast<float>(downsample),
                              kMinDistanceLimit);
    // The passes and their uniforms use the size computed with the layer, while the blur is handed
    // the one computed without it.
    const Vec2i unscaled = JumpFlood::FloodSize(nullptr, size.x, size.y, downsample);
    const Vec2i floodSize = JumpFlood::FloodSize(mLayer, size.x, size.y, downsample);
    if (floodSize.x <= 0 || floodSize.y <= 0) {
        ZELogError("Styler distance field: nothing to flood at %d x %d", floodSize.x, floodSize.y);
        return false;
    }
    if (!mPair.begin(floodSize)) return false;
    const float w = static_cast<float>(floodSize.x);
    const float h = static_cast<float>(floodSize.y);

    bool drawn =
        mPair.pass(mSeed, *input, [&](GLShader& shader) { shader.setUniform2f("viewSize", w, h); });
    // A failed seed skips the flood, and a failed flood skips the output pass.
    drawn = drawn && mPair.flood(mFlood, mIterations);
    if (drawn) {
        drawn = mPair.pass(mOutput, *mPair.readTexture(), [&](GLShader& shader) {
            shader.setUniform2f("mapSize", w, h);
            shader.setUniform1f("distLimit", mDistanceLimit);
        });
    }
    if (!drawn) return false;
    if (smooth >= 1.0f) {
        mBlur->setBlurScale(smooth);
        // After the output pass the write texture holds nothing that is still needed, so the blur
        // may use it as scratch space. The blur reads and draws into the same field texture, which
        // keeps the smoothed result in readTexture().
        mBlur->setTempTexture(mPair.writeTexture());
        const std::shared_ptr<GLTexture> field = mPair.readTexture();
        drawn = WithTempTarget(mLayer, field,
                               [&] { return mBlur->draw(mLayer, unscaled, field, 1.0f); });
        mBlur->setTempTexture(nullptr);
    }
    return drawn;
}

}  // namespace Tolvane::Core
