/*
 * Builds the text of a Gaussian blur shader from the kernel's numbers and draws with it twice,
 * down the columns and then along the rows. A changed size only marks the program as stale; the
 * next draw writes new sources and hands them to the pass. Both directions share one program and
 * differ in their uniforms alone. The first result goes to a scratch texture, which the second
 * pass reads while drawing into the caller's destination.
 */
#include "Render/Effects/DistanceField/DistanceFieldBlurRender.h"

#include <sstream>
#include <vector>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Log/corelog/ZELog.h"

extern const char Render_Effects_DistanceField_DistanceFieldBlurVertex_glsl[];
extern const char Render_Effects_DistanceField_DistanceFieldBlurFragment_glsl[];

namespace Tolvane::Core {

namespace {

constexpr const char* kKeyPrefix = "DistanceFieldBlurRender";
constexpr int kDigits = 6;

// These literals become part of the program text and so of its key, so equal kernels of one
// variant lead to the same key.
std::string num(float value) { return GaussianBlurKernel::literal(value, kDigits); }

}  // namespace

// The pass starts with empty sources. mDirty is true from the start, so the first draw supplies
// them even if setBlurScale found nothing to change.
DistanceFieldBlurRender::DistanceFieldBlurRender(Variant variant, bool lumaThreshold)
    : mVariant(variant),
      mLumaThreshold(lumaThreshold),
      mPass(std::string(), std::string(), EffectPassNaming::kB) {}

float DistanceFieldBlurRender::calculateSampleRadiusAndSigmaFromPixel(float px) {
    return mKernel.setFromPixel(px);
}

void DistanceFieldBlurRender::setBlurScale(float px) {
    // Sigma holds the rounded size, so an animated size that rounds to the same value keeps the
    // program it has.
    if (GaussianBlurKernel::roundSize(px) == mKernel.sigma) return;
    calculateSampleRadiusAndSigmaFromPixel(px);
    mDirty = true;
}

// Both sources begin with this text, which keeps their switches in agreement. The luma threshold
// reaches only the two reading variants: kBevel with it gets BLUR_READ, BLUR_THRESHOLD, BLUR_RED
// and BLUR_HEIGHT, while kQuick3D2 gets BLUR_RED whatever was asked.
std::string DistanceFieldBlurRender::defines() const {
    std::string text;
    const bool read = mVariant == Variant::kNeon3D || mVariant == Variant::kBevel;
    if (mVariant == Variant::kQuick3D)
        text += "#define BLUR_GLSL3\n#define BLUR_COPY_PREMULTIPLY\n";
    if (read) text += "#define BLUR_READ\n";
    if (read && mLumaThreshold) text += "#define BLUR_THRESHOLD\n";
    if (mVariant == Variant::kBevel || mVariant == Variant::kQuick3D2) text += "#define BLUR_RED\n";
    if (mVariant == Variant::kBevel) text += "#define BLUR_HEIGHT\n";
    return text;
}

std::string DistanceFieldBlurRender::vertexSource() const {
    std::ostringstream s;
    s << defines() << Render_Effects_DistanceField_DistanceFieldBlurVertex_glsl;
    if (mKernel.sampleRadius <= 0) {
        s << "void main() {\n    blurBase();\n}\n";
        return s.str();
    }
    std::vector<float> pairWeights;
    std::vector<float> pairOffsets;
    GaussianBlurKernel::mergePairs(mKernel.weights(), pairWeights, pairOffsets);
    const int varyingPairs = mKernel.varyingPairCount();
    // One centre coordinate plus two for each pair: 3 varying pairs need 7 entries. The fragment
    // source must declare the same length, or the program does not link.
    s << "BLUR_VARYING vec2 blurCoordinates[" << 2 * varyingPairs + 1 << "];\n"
      << "void main() {\n"
         "    vec2 base = blurBase();\n"
         "    vec2 singleStepOffset = blurStep();\n"
         "    blurCoordinates[0] = base;\n";
    // Pair k fills entries 2k+1 and 2k+2, one on each side of the centre, so pair 1 takes 3 and 4.
    // The fragment loop reads them by the same rule.
    for (int k = 0; k < varyingPairs; ++k) {
        s << "    blurCoordinates[" << 2 * k + 1 << "] = base + singleStepOffset * "
          << num(pairOffsets[k]) << ";\n    blurCoordinates[" << 2 * k + 2
          << "] = base - singleStepOffset * " << num(pairOffsets[k]) << ";\n";
    }
    s << "}\n";
    return s.str();
}

std::string DistanceFieldBlurRender::fragmentSource() const {
    std::ostringstream s;
    s << defines() << Render_Effects_DistanceField_DistanceFieldBlurFragment_glsl;
    if (mKernel.sampleRadius <= 0) {
        s << "void main() {\n    BLUR_OUT = finishCopy(BLUR_TEXTURE(videoTexture, uv));\n}\n";
        return s.str();
    }
    const std::vector<float> weights = mKernel.weights();
    std::vector<float> pairWeights;
    std::vector<float> pairOffsets;
    GaussianBlurKernel::mergePairs(weights, pairWeights, pairOffsets);
    const int pairs = mKernel.pairCount();
    const int varyingPairs = mKernel.varyingPairCount();
    // The centre tap counts once with its own weight; a pair's weight applies to both of its taps.
    // The centre texel is also kept whole for finishBlur, because the sum may hold the red channel
    // alone.
    s << "BLUR_VARYING highp vec2 blurCoordinates[" << 2 * varyingPairs + 1 << "];\n"
      << "void main() {\n"
      << "    vec4 origin = readTexture(blurCoordinates[0]);\n"
      << "    BlurValue sum = tap(blurCoordinates[0]) * " << num(weights[0]) << ";\n";
    for (int k = 0; k < varyingPairs; ++k) {
        s << "    sum += (tap(blurCoordinates[" << 2 * k + 1 << "]) + tap(blurCoordinates["
          << 2 * k + 2 << "])) * " << num(pairWeights[k]) << ";\n";
    }
    // Pairs that do not fit into the varyings get their coordinates in the fragment shader. The
    // loop goes on at the index where the varyings stopped, so no pair is lost or counted twice.
    if (pairs > varyingPairs) {
        s << "    highp vec2 singlStepOffset = texelOffset / viewSize;\n";
        for (int k = varyingPairs; k < pairs; ++k) {
            s << "    sum += (tap(blurCoordinates[0] + singlStepOffset * " << num(pairOffsets[k])
              << ") + tap(blurCoordinates[0] - singlStepOffset * " << num(pairOffsets[k]) << ")) * "
              << num(pairWeights[k]) << ";\n";
        }
    }
    s << "    BLUR_OUT = finishBlur(sum, origin);\n}\n";
    return s.str();
}

bool DistanceFieldBlurRender::draw(RenderPassOwner* layer, const Vec2i& size,
                                   const std::shared_ptr<GLTexture>& input, float value) {
    if (layer == nullptr || !input) return false;
    const Vec2i working = mVariant == Variant::kQuick3D
                              ? size
                              : Vec2i(layer->convertByResolutionRatio(size.x),
                                      layer->convertByResolutionRatio(size.y));
    if (working.x <= 0 || working.y <= 0) {
        ZELogError("Distance field blur: nothing to draw at %d x %d", working.x, working.y);
        return false;
    }
    if (mDirty) {
        const std::string vertex = vertexSource();
        const std::string fragment = fragmentSource();
        // The key is made from both texts, so a new size or variant asks for another program
        // instead of changing one that is in use elsewhere.
        mPass.setProgram(layer, EffectPass::GeneratedKey(kKeyPrefix, vertex, fragment), fragment,
                         vertex, mVariant == Variant::kQuick3D);
        mDirty = false;
    }
    auto pass = [&](const GLTexture& source, bool vertical) {
        GLShader* shader = mPass.begin(layer, source, true, false, "videoTexture");
        if (shader == nullptr) return false;
        shader->setUniform2f("viewSize", static_cast<float>(working.x),
                             static_cast<float>(working.y));
        shader->setUniform2f("texelOffset", vertical ? 0.0f : 1.0f, vertical ? 1.0f : 0.0f);
        // The luma test belongs to the vertical pass: a value of 0.8 gives a threshold of 0.2. The
        // horizontal pass gets -1, below the luma of any non-negative colour, because its input is
        // already filtered.
        shader->setUniform1f("threshold", vertical ? 1.0f - value : -1.0f);
        // Colour is multiplied by alpha in the first pass at most; doing it again on the scratch
        // texture would darken soft edges twice.
        shader->setUniform1i("premultiply", vertical && !mPremultiplied ? 1 : 0);
        shader->setUniform1f("alphaFactor", vertical ? 0.0f : 1.0f);
        mPass.draw();
        return true;
    };
    // An owner's scratch texture must not be the input, since the vertical pass reads one while
    // writing the other.
    std::shared_ptr<GLTexture> temp =
        mTempTexture ? mTempTexture : EffectTempTexture(layer, working.x, working.y);
    if (!temp) return false;
    // The horizontal pass runs after the scratch target is left, so it lands in the caller's
    // destination. It no longer reads the input, which may therefore be that destination's
    // texture.
    if (!WithTempTarget(layer, temp, [&] { return pass(*input, true); })) return false;
    return pass(*temp, false);
}

}  // namespace Tolvane::Core
