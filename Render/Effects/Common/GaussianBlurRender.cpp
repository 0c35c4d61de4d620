/*
 * Blurs a texture with a separable Gaussian whose GLSL is generated from the kernel and the style.
 * Setters that change either one set mDirty, and the next draw rebuilds both program texts and
 * hands them to mPass. With a radius above 0, draw premultiplies the input if needed, blurs
 * vertically into a temporary texture and then horizontally into the current destination; with
 * radius 0 it makes one copying pass. The vertex and fragment texts have to agree on the length
 * and order of blurCoordinates, so both take them from the same kernel.
 */
#include "Render/Effects/Common/GaussianBlurRender.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Log/corelog/ZELog.h"

extern const char Render_Effects_Common_GaussianBlurVertex_glsl[];
extern const char Render_Effects_Common_GaussianBlurFragment_glsl[];

namespace Tolvane::Core {

namespace {

constexpr const char* kKeyPrefix = "GaussianBlurRender";

}  // namespace

bool GaussianBlurRender::Style::colorMode() const {
    // One negative component is enough to turn colour mode off.
    return color.r >= 0.0f && color.g >= 0.0f && color.b >= 0.0f && color.a >= 0.0f;
}

// setStyle drops a style that is equal by this test, so a field that affects the program or its
// uniforms has to be compared here or a change to it alone is lost.
bool GaussianBlurRender::Style::operator==(const Style& other) const {
    return upright == other.upright && straightOutput == other.straightOutput &&
           color.equal(other.color) && digits == other.digits;
}

GaussianBlurRender::GaussianBlurRender(bool thresholdVariant)
    : mPass(std::string(), std::string(), EffectPassNaming::kB),
      mThresholdVariant(thresholdVariant) {}

GaussianBlurRender::~GaussianBlurRender() = default;

float GaussianBlurRender::calculateSampleRadiusAndSigmaFromPixel(float px) {
    return mKernel.setFromPixel(px);
}

void GaussianBlurRender::setBlurScale(float px) {
    // The rounded size is compared, so a change too small to alter it does not regenerate the
    // program.
    if (GaussianBlurKernel::roundSize(px) == mKernel.sigma) return;
    calculateSampleRadiusAndSigmaFromPixel(px);
    mDirty = true;
}

void GaussianBlurRender::setStyle(const Style& style) {
    if (style == mStyle) return;
    mStyle = style;
    mDirty = true;
}

// Makes no comparison, unlike the other setters: each call has the next draw generate the texts
// again.
void GaussianBlurRender::setKernel(const GaussianBlurKernel& kernel) {
    mKernel = kernel;
    mDirty = true;
}

void GaussianBlurRender::release() {
    mPass.release();
    mPremultiply.release();
    // draw never fills this pointer itself, so from here on it takes its temporary picture from
    // the pool.
    mTempTexture.reset();
}

// Both generated texts begin with these lines, so that the switches are defined before any GLSL
// that follows them.
std::string GaussianBlurRender::defines() const {
    std::string text;
    if (mStyle.upright) text += "#define BLUR_UPRIGHT\n";
    if (mThresholdVariant) text += "#define BLUR_THRESHOLD\n";
    if (mStyle.colorMode()) text += "#define BLUR_COLOR\n";
    return text;
}

std::string GaussianBlurRender::getVertexFunction() const {
    if (mKernel.sampleRadius <= 0) return EffectPass::StandardVertex(EffectPassNaming::kB);
    std::vector<float> pairWeights;
    std::vector<float> pairOffsets;
    GaussianBlurKernel::mergePairs(mKernel.weights(), pairWeights, pairOffsets);
    const int varyingPairs = mKernel.varyingPairCount();
    std::ostringstream s;
    s << defines() << Render_Effects_Common_GaussianBlurVertex_glsl
      << "varying vec2 blurCoordinates[" << 2 * varyingPairs + 1 << "];\n"
      << "void main() {\n"
         "    vec2 base = blurBase();\n"
         "    vec2 singleStepOffset = blurStep();\n"
         "    blurCoordinates[0] = base;\n";
    // Pair k fills entry 2k + 1 on the plus side and 2k + 2 on the minus side. With 3 pairs the
    // array has 7 entries: the centre at 0, then 1 to 6. The fragment text reads them in this
    // order.
    for (int k = 0; k < varyingPairs; ++k) {
        const std::string offset = GaussianBlurKernel::literal(pairOffsets[k], mStyle.digits);
        s << "    blurCoordinates[" << 2 * k + 1 << "] = base + singleStepOffset * " << offset
          << ";\n    blurCoordinates[" << 2 * k + 2 << "] = base - singleStepOffset * " << offset
          << ";\n";
    }
    s << "}\n";
    return s.str();
}

std::string GaussianBlurRender::getFragmentFunction() const {
    std::ostringstream s;
    s << defines() << Render_Effects_Common_GaussianBlurFragment_glsl;
    // Without a radius there are no taps; the copy reads at uv, and getVertexFunction returns the
    // standard vertex program for the same case.
    if (mKernel.sampleRadius <= 0) {
        s << "void main() {\n"
             "    gl_FragColor = finishCopy(texture2D(videoTexture, uv));\n"
             "}\n";
        return s.str();
    }
    const std::vector<float> weights = mKernel.weights();
    std::vector<float> pairWeights;
    std::vector<float> pairOffsets;
    GaussianBlurKernel::mergePairs(weights, pairWeights, pairOffsets);
    const int pairs = mKernel.pairCount();
    const int varyingPairs = mKernel.varyingPairCount();
    const int digits = mStyle.digits;
    // The centre is read once with weights[0]; each pair's weight multiplies the sum of its two
    // fetches, one on either side.
    s << "varying highp vec2 blurCoordinates[" << 2 * varyingPairs + 1 << "];\n"
      << "void main() {\n"
      << "    vec4 sum = readTexture(videoTexture, blurCoordinates[0]) * "
      << GaussianBlurKernel::literal(weights[0], digits) << ";\n";
    for (int k = 0; k < varyingPairs; ++k) {
        s << "    sum += (readTexture(videoTexture, blurCoordinates[" << 2 * k + 1
          << "]) + readTexture(videoTexture, blurCoordinates[" << 2 * k + 2 << "])) * "
          << GaussianBlurKernel::literal(pairWeights[k], digits) << ";\n";
    }
    // Pairs that did not get varyings have their coordinates worked out per fragment. The step is
    // one texel along the direction of the pass: at 200 x 100 the vertical pass gives (0, 0.01).
    // Starting at varyingPairs keeps the earlier pairs from being counted twice.
    if (pairs > varyingPairs) {
        s << "    highp vec2 singlStepOffset = texelOffset / viewSize;\n";
        for (int k = varyingPairs; k < pairs; ++k) {
            const std::string offset = GaussianBlurKernel::literal(pairOffsets[k], digits);
            s << "    sum += (readTexture(videoTexture, blurCoordinates[0] + singlStepOffset * "
              << offset << ") + readTexture(videoTexture, blurCoordinates[0] - singlStepOffset * "
              << offset << ")) * " << GaussianBlurKernel::literal(pairWeights[k], digits) << ";\n";
        }
    }
    s << "    gl_FragColor = finishBlur(sum);\n}\n";
    return s.str();
}

void GaussianBlurRender::setUniforms(GLShader& shader, const Vec2i& viewSize, bool firstPass,
                                     float threshold) {
    shader.setUniform2f("viewSize", static_cast<float>(viewSize.x), static_cast<float>(viewSize.y));
    shader.setUniform2f("texelOffset", firstPass ? 0.0f : 1.0f, firstPass ? 1.0f : 0.0f);
    // The luma bound applies in the first pass only: a threshold of 0.3 sets it to 0.7, while the
    // second pass gets -1, below any luma of 0 or more, so blurred texels are not tested again.
    shader.setUniform1f("threshold", firstPass ? 1.0f - threshold : -1.0f);
    // Division by alpha waits for the second pass, because the horizontal taps still need colour
    // weighted by alpha. The radius 0 copy runs as a first pass and so gets 0.
    shader.setUniform1f("unpremultiply", !firstPass && mStyle.straightOutput ? 1.0f : 0.0f);
    shader.setUniform4f("color", mStyle.color.r, mStyle.color.g, mStyle.color.b, mStyle.color.a);
}

// Limits the next draw to the clip rectangle, measured on the texture now bound (the temp texture
// of the first pass may have a size of the user's own).
void GaussianBlurRender::clip(RenderPassOwner* layer) {
    // An empty rectangle means no clipping, not an empty picture.
    if (mClipRect.width <= 0.0f || mClipRect.height <= 0.0f || mDrawSize.x <= 0 ||
        mDrawSize.y <= 0) {
        return;
    }
    const Vec2i target = EffectDestinationSize(layer);
    if (target.x <= 0 || target.y <= 0) return;
    const float w = static_cast<float>(target.x);
    const float h = static_cast<float>(target.y);
    const float left = mClipRect.x / static_cast<float>(mDrawSize.x);
    const float right = mClipRect.right() / static_cast<float>(mDrawSize.x);
    const float top = mClipRect.y / static_cast<float>(mDrawSize.y);
    const float bottom = mClipRect.bottom() / static_cast<float>(mDrawSize.y);
    // Pixels whose centres lie inside the rectangle, as a quad over it would cover.
    const GLint x0 = static_cast<GLint>(std::floor(left * w + 0.5f));
    const GLint x1 = static_cast<GLint>(std::floor(right * w + 0.5f));
    // The scissor box counts rows from the bottom, so the edges swap. With a draw height of 100, a
    // target height of 200 and a rectangle from 10 to 30, y0 is 140 and y1 is 180.
    const GLint y0 = static_cast<GLint>(std::floor((1.0f - bottom) * h + 0.5f));
    const GLint y1 = static_cast<GLint>(std::floor((1.0f - top) * h + 0.5f));
    OpenGLSuite* gl = Driver::GL();
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

bool GaussianBlurRender::draw(RenderPassOwner* layer, const Vec2i& size,
                              const std::shared_ptr<GLTexture>& input, float threshold) {
    if (layer == nullptr || !input) return false;
    const Vec2i scaled(layer->convertByResolutionRatio(size.x),
                       layer->convertByResolutionRatio(size.y));
    if (scaled.x <= 0 || scaled.y <= 0) {
        ZELogError("Gaussian blur: nothing to draw at %d x %d", scaled.x, scaled.y);
        return false;
    }
    // Threshold and size reach the program as uniforms, so they can differ from draw to draw
    // without a rebuild.
    if (mDirty) {
        const std::string vertex = getVertexFunction();
        const std::string fragment = getFragmentFunction();
        mPass.setProgram(layer, EffectPass::GeneratedKey(kKeyPrefix, vertex, fragment), fragment,
                         vertex);
        mDirty = false;
    }
    // Kept unscaled because clip divides mClipRect by it; the resulting fractions then fit a
    // target of any resolution.
    mDrawSize = size;
    OpenGLSuite* gl = Driver::GL();
    auto pass = [&](const GLTexture& source, bool firstPass) {
        GLShader* shader = mPass.begin(layer, source, true, false, "videoTexture");
        if (shader == nullptr) return false;
        setUniforms(*shader, scaled, firstPass, threshold);
        // Has to follow begin, which binds the destination that clip measures; a scissor enabled
        // earlier would also confine a clear made there.
        clip(layer);
        mPass.draw();
        // Switched off after each pass, so that the rectangle does not cut the next pass or later
        // drawing.
        gl->glDisable(GL_SCISSOR_TEST);
        return true;
    };

    if (mKernel.sampleRadius <= 0) return pass(*input, true);

    // Straight colour is premultiplied texel by texel before any tap mixes neighbours (the
    // taps' linear fetches included), so that colour is weighted by its alpha.
    std::shared_ptr<GLTexture> source = input;
    if (!mPremultiplied) {
        source = mPremultiply.draw(layer, input);
        if (!source) return false;
    }
    // The vertical pass's sums are divided by their alpha at the end when the output is
    // straight (or by the user, when it asked for precise sums).
    const ColorFormat format =
        mStyle.straightOutput || mPreciseSums ? EffectPreciseFormat(layer) : ColorFormatRGBA;
    // A texture already set in mTempTexture wins over the pool. The local pointer keeps either one
    // alive until the second pass has read it.
    std::shared_ptr<GLTexture> temp =
        mTempTexture ? mTempTexture : EffectTempTexture(layer, scaled.x, scaled.y, format);
    if (!temp) return false;
    // The second pass runs after the destination is restored, so it lands in the caller's target;
    // if the first fails, it is not drawn.
    if (!WithTempTarget(layer, temp, [&] { return pass(*source, true); })) return false;
    return pass(*temp, false);
}

}  // namespace Tolvane::Core
