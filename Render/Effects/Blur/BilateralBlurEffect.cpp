/*
 * Draws one blur pass with a generated fragment program that has its Gaussian weights written in
 * as literals. prepareForFrame loads Blur Scale from its stream into mBlurScale; drawSelf
 * truncates that to a kernel size, sets a new program when the size differs from mProgramSize,
 * then sets the uniforms and draws. setBlurScale changes the stream, not mBlurScale, so a new
 * scale needs a prepareForFrame before the draw that should show it.
 */
#include "Render/Effects/Blur/BilateralBlurEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectSizeLimit.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Blur_BilateralBlurFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<BilateralBlurEffect> BilateralBlurEffectHelper(
    BilateralBlurEffect::kMatchName);

// A kernel entry: six significant digits, the decimal point always shown (0.0398940).
std::string kernelLiteral(float value) {
    char text[32];
    // GLSL ES does not convert int to float implicitly, so the # flag matters: plain %g would
    // print 1.0 as "1", an int literal that cannot be assigned to a float.
    std::snprintf(text, sizeof text, "%#.6g", static_cast<double>(value));
    return text;
}

const char kCopyFragment[] =
    "varying highp vec2 textureCoords;\n"
    "uniform sampler2D texture_q1k;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(texture_q1k, textureCoords);\n"
    "}\n";

}  // namespace

float normpdf(float x, float sigma) {
    // sigma must not be 0, as it divides here and again in the return. For x = 10 and sigma = 10
    // the exponent is -0.5 and the density about 0.0242.
    const float exponent = static_cast<float>(-0.5 * static_cast<double>(x) * x /
                                              (static_cast<double>(sigma) * sigma));
    return static_cast<float>(0.39894 * std::exp(exponent) / sigma);
}

const ParameterTable<BilateralBlurEffect>& BilateralBlurEffect::Parameters() {
    using Row = ParameterTable<BilateralBlurEffect>::Row;
    static const ParameterTable<BilateralBlurEffect> table({
        Row::Number(1, "Blur Scale", &BilateralBlurEffect::mBlurScale, 0.0),
    });
    return table;
}

BilateralBlurEffect::BilateralBlurEffect(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
}

// mPass, mProgramSize and mCapLogged start afresh, so the copy sets its own program at its first
// draw.
BilateralBlurEffect::BilateralBlurEffect(const BilateralBlurEffect& other)
    : RenderEffect(other), mBlurScale(other.mBlurScale) {}

void BilateralBlurEffect::setBlurScale(float scale) {
    if (const auto& stream = mParameters.stream(kBlurScale)) {
        stream->setDefaultValue(PropertyValue(static_cast<double>(scale), PropertyValue::kNumber));
    }
}

std::string BilateralBlurEffect::FragmentSource(int kernelSize, int sigma) {
    if (kernelSize <= 0) return kCopyFragment;
    const int half = (kernelSize - 1) / 2;
    const float spatialSigma = static_cast<float>(sigma);
    std::ostringstream s;
    // BZ is the reciprocal of the range Gaussian's peak: for sigma 10, normpdf(0, 0.1) is 3.9894
    // and BZ 0.250664. The defines must precede the shared text that uses them, and fillKernel
    // follows it because the array it fills is declared there.
    s << "#define kSize " << half << "\n#define BSIGMA " << 1.0 / sigma << "\n#define BZ "
      << kernelLiteral(1.0f / normpdf(0.0f, 1.0f / spatialSigma)) << "\n"
      << Render_Effects_Blur_BilateralBlurFragment_glsl << "void fillKernel() {\n";
    // The weights are symmetric about entry half, so one value serves two entries and the centre
    // is written once. Kernel size 7 gives half 3 and fills entries 0 to 6.
    for (int i = 0; i <= half; ++i) {
        const std::string value = kernelLiteral(normpdf(static_cast<float>(i), spatialSigma));
        s << "    kernel[" << half - i << "] = " << value << ";\n";
        if (i != 0) s << "    kernel[" << half + i << "] = " << value << ";\n";
    }
    s << "}\n";
    return s.str();
}

void BilateralBlurEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool BilateralBlurEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    const Vec2i size = EffectScaledWorkingSize(*this);
    if (size.x <= 0 || size.y <= 0) {
        ZELogWarn("%s: no size to measure its window in; the layer passes unblurred", kMatchName);
        return false;
    }
    // Scales of -1 and less have no window: they copy, as scales below 1 do.
    int kernelSize = std::isfinite(mBlurScale) && mBlurScale > 0.0f
                         ? static_cast<int>(std::min(mBlurScale, 1e6f))
                         : 0;
    // The division truncates: 22 gives 10 and passes, 23 gives 11 and is cut to 21. Size 0 gives 0
    // here and goes on to the copy program.
    if ((kernelSize - 1) / 2 > kMaxHalfWindow) {
        if (!mCapLogged) {
            ZELogWarn("%s: Blur Scale %g is drawn as %d", kMatchName,
                      static_cast<double>(mBlurScale), 2 * kMaxHalfWindow + 1);
        }
        mCapLogged = true;
        kernelSize = 2 * kMaxHalfWindow + 1;
    }
    if (kernelSize != mProgramSize) {
        const std::string fragment = FragmentSource(kernelSize, kSpatialSigma);
        mPass.setProgram(mParent, EffectPass::GeneratedKey(kMatchName, std::string(), fragment),
                         fragment);
        mProgramSize = kernelSize;
    }
    GLShader* shader = mPass.begin(mParent, *input);
    if (shader == nullptr) return false;
    // Within the int range whatever the scale.
    const float blurSize =
        std::clamp(mBlurScale * mParent->resolutionRatio(), -kMaxEffectSize, kMaxEffectSize);
    shader->setUniform1i("blurSize", static_cast<int>(blurSize));
    shader->setUniform2f("viewSize", static_cast<float>(size.x), static_cast<float>(size.y));
    mPass.draw();
    return true;
}

}  // namespace Tolvane::Core
