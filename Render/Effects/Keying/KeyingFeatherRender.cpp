/*
 * Turns a blur kernel into GLSL text and runs the resulting program twice per draw, first down,
 * then across. setBlurScale changes the kernel and raises mRebuild; the next draw that has taps
 * generates both shader stages and lowers the flag. Both generators must see the same kernel,
 * because the coordinates the vertex stage writes are the ones the fragment stage sums. With no
 * taps, draw uses the separate copy program and leaves the flag as it is.
 */
#include "Render/Effects/Keying/KeyingFeatherRender.h"

#include <sstream>
#include <vector>

#include "Render/Effects/Common/EffectTarget.h"

extern const char Render_Effects_Keying_KeyingFeatherVertex_glsl[];
extern const char Render_Effects_Keying_KeyingFeatherFragment_glsl[];
extern const char Render_Effects_Keying_KeyingCopyFragment_glsl[];

namespace Tolvane::Core {

namespace {

const char kBlurPrefix[] = "KeyingFeather";
const char kCopyKey[] = "KeyingFeather_copy";
// Numbers in the generated programs: six significant digits.
constexpr int kDigits = 6;

std::string lit(float value) { return GaussianBlurKernel::literal(value, kDigits); }

}  // namespace

// mLastRequest starts at a default kernel's sigma, so asking for that very size counts as no
// change. The first blurred draw still gets its program, because mRebuild starts true.
KeyingFeatherRender::KeyingFeatherRender()
    : mLastRequest(GaussianBlurKernel().sigma),
      mCopy(kCopyKey, Render_Effects_Keying_KeyingCopyFragment_glsl) {}

float KeyingFeatherRender::calculateSampleRadiusAndSigmaFromPixel(float size) {
    const float radius = mKernel.setFromPixel(size);
    mLastRequest = mKernel.sigma;
    return radius;
}

void KeyingFeatherRender::setBlurScale(float size) {
    if (GaussianBlurKernel::roundSize(size) == mLastRequest) return;
    calculateSampleRadiusAndSigmaFromPixel(size);
    mRebuild = true;
}

std::string KeyingFeatherRender::getVertexFunction() const {
    if (mKernel.sampleRadius < 1) return EffectPass::StandardVertex(EffectPassNaming::kA);
    std::vector<float> pairWeights;
    std::vector<float> pairOffsets;
    GaussianBlurKernel::mergePairs(mKernel.weights(), pairWeights, pairOffsets);
    const int varying = mKernel.varyingPairCount();
    std::ostringstream s;
    // Slot 0 is the centre and pair k takes slots 2k + 1 and 2k + 2: two varying pairs make 5
    // entries, the second pair in 3 and 4. The statements stay on one line because a line break
    // would end the #define.
    s << "#define BLUR_COORDINATES " << 2 * varying + 1 << "\n#define FEATHER_COORDINATES";
    for (int k = 0; k < varying; ++k) {
        s << " blurCoordinates[" << 2 * k + 1 << "] = inCoords.xy + stepOffset * "
          << lit(pairOffsets[k]) << "; blurCoordinates[" << 2 * k + 2
          << "] = inCoords.xy - stepOffset * " << lit(pairOffsets[k]) << ";";
    }
    s << "\n" << Render_Effects_Keying_KeyingFeatherVertex_glsl;
    return s.str();
}

std::string KeyingFeatherRender::getFragmentFunction() const {
    if (mKernel.sampleRadius < 1) return Render_Effects_Keying_KeyingCopyFragment_glsl;
    const std::vector<float> weights = mKernel.weights();
    std::vector<float> pairWeights;
    std::vector<float> pairOffsets;
    GaussianBlurKernel::mergePairs(weights, pairWeights, pairOffsets);
    const int pairs = mKernel.pairCount();
    const int varying = mKernel.varyingPairCount();
    std::ostringstream s;
    // The array size has to equal the one the vertex stage declares, or the two stages do not
    // link. The centre tap has no mirror image, so it is added once with its own weight.
    s << "#define BLUR_COORDINATES " << 2 * varying + 1
      << "\n#define FEATHER_TAPS sum = alphaAt(blurCoordinates[0]) * " << lit(weights[0]) << ";";
    for (int k = 0; k < varying; ++k) {
        s << " sum += (alphaAt(blurCoordinates[" << 2 * k + 1 << "]) + alphaAt(blurCoordinates["
          << 2 * k + 2 << "])) * " << lit(pairWeights[k]) << ";";
    }
    // Pairs past the varying ones have no slot in blurCoordinates, so their positions are worked
    // out from the centre in the fragment stage. With 3 pairs of which 2 are varying, only k = 2
    // comes here.
    for (int k = varying; k < pairs; ++k) {
        s << " sum += (alphaAt(blurCoordinates[0] + singlStepOffset * " << lit(pairOffsets[k])
          << ") + alphaAt(blurCoordinates[0] - singlStepOffset * " << lit(pairOffsets[k]) << ")) * "
          << lit(pairWeights[k]) << ";";
    }
    s << "\n" << Render_Effects_Keying_KeyingFeatherFragment_glsl;
    return s.str();
}

bool KeyingFeatherRender::draw(const RenderPassOwner* owner, const Vec2i& textureSize,
                               const std::shared_ptr<GLTexture>& input) {
    if (!input) return false;
    if (mKernel.sampleRadius < 1) {
        mCopy.registerProgram(owner);
        if (mCopy.begin(owner, *input) == nullptr) return false;
        mCopy.draw();
        return true;
    }
    if (mRebuild) {
        std::string vertex = getVertexFunction();
        std::string fragment = getFragmentFunction();
        std::string key = EffectPass::GeneratedKey(kBlurPrefix, vertex, fragment);
        mBlur.setProgram(owner, std::move(key), std::move(fragment), std::move(vertex));
        mRebuild = false;
    }
    const float viewWidth = static_cast<float>(textureSize.x);
    const float viewHeight = static_cast<float>(textureSize.y);
    std::shared_ptr<GLTexture> vertical = EffectTempTexture(owner, textureSize.x, textureSize.y);
    if (!vertical) return false;
    const bool blurred = WithTempTarget(owner, vertical, [&] {
        GLShader* program = mBlur.begin(owner, *input);
        if (program == nullptr) return false;
        program->setUniform2f("viewSize", viewWidth, viewHeight);
        program->setUniform2f("texelOffset", 0.0f, 1.0f);
        program->setUniform1f("finalPass", 0.0f);
        mBlur.bindTexture("srcTexture", input->id, 1);
        mBlur.draw();
        return true;
    });
    if (!blurred) return false;
    // The same program runs again, so the direction and finalPass must be set anew. It now reads
    // the vertical result, while srcTexture still gives the input, whose colour the output keeps.
    GLShader* program = mBlur.begin(owner, *vertical);
    if (program == nullptr) return false;
    program->setUniform2f("viewSize", viewWidth, viewHeight);
    program->setUniform2f("texelOffset", 1.0f, 0.0f);
    program->setUniform1f("finalPass", 1.0f);
    mBlur.bindTexture("srcTexture", input->id, 1);
    mBlur.draw();
    return true;
}

void KeyingFeatherRender::unprepare() {
    mBlur.release();
    mCopy.release();
    // A later setBlurScale with the same size changes nothing, so the flag is raised here to make
    // the next blurred draw set its program up again. mCopy needs no flag, since draw registers it
    // before each copy.
    mRebuild = true;
}

}  // namespace Tolvane::Core
