/*
 * Draws a zoom or spin smear in one pass, with a program assembled for the blur type and for the
 * way the input gets premultiplied. prepareForFrame loads the parameters; drawSelf rejects unknown
 * types, sets a program when type or variant changed, fetches the premultiplied source, then
 * draws. mProgramType records which program mPass holds, so it has to be reset whenever the pass
 * is released.
 */
#include "Render/Effects/Blur/CCRadialBlur.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainA_glsl[];
extern const char Render_Effects_Blur_RadialBlurHead_glsl[];
extern const char Render_Effects_Blur_RadialBlurZoom_glsl[];
extern const char Render_Effects_Blur_RadialBlurSpin_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<CCRadialBlur> CCRadialBlurHelper(CCRadialBlur::kMatchName);

}  // namespace

const ParameterTable<CCRadialBlur>& CCRadialBlur::Parameters() {
    using Row = ParameterTable<CCRadialBlur>::Row;
    // The rows stand in the order of enum Parameter, which counts from 0 while the row numbers
    // start at 1. Keep the two orders alike, since streams are looked up by the enum.
    static const ParameterTable<CCRadialBlur> table({
        Row::Number(1, "type", &CCRadialBlur::mType, 6.0),
        Row::Number(2, "amount", &CCRadialBlur::mAmount, 0.0),
        Row::Number(3, "quality", &CCRadialBlur::mQuality, 10.0),
        Row::Point2D(4, "center", &CCRadialBlur::mCenter, Vec2T<float>(0.0f, 0.0f)),
    });
    return table;
}

CCRadialBlur::CCRadialBlur(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
    // The type is a choice, not a quantity: interpolating from 3 to 5 would pass through 4, which
    // KnownType rejects.
    if (const auto& type = mParameters.stream(kType)) type->setHoldOnly(true);
}

CCRadialBlur::CCRadialBlur(const CCRadialBlur& other)
    : RenderEffect(other), mType(other.mType), mAmount(other.mAmount), mQuality(other.mQuality) {}

bool CCRadialBlur::KnownType(int type) {
    return (type >= kZoom && type <= kZoomBothWays) || (type >= kSpin && type <= kSpinFading);
}

std::string CCRadialBlur::FragmentSource(int type, bool premultiplyInShader) {
    // The define leads so that the preprocessor knows RADIAL_TYPE in all the text after it. The
    // type must be a known one: 4 would pick the spin text here.
    std::string source = "#define RADIAL_TYPE " + std::to_string(type) + "\n";
    source += PremultipliedInput::ProgramHead(premultiplyInShader);
    source += Render_Effects_Blur_RadialBlurHead_glsl;
    source += type <= kZoomBothWays ? Render_Effects_Blur_RadialBlurZoom_glsl
                                    : Render_Effects_Blur_RadialBlurSpin_glsl;
    return source;
}

void CCRadialBlur::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool CCRadialBlur::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    // The fraction is dropped, so 5.9 draws as 5. A type that is not finite becomes 0, which is
    // unknown and ends in the warning below.
    const int32_t type = std::isfinite(mType) ? static_cast<int32_t>(mType) : 0;
    if (!KnownType(type)) {
        if (!mTypeLogged) ZELogWarn("%s: type %d has no blur; the layer passes", kMatchName, type);
        mTypeLogged = true;
        return false;
    }
    // The program of each type comes in two variants: reading a premultiplied copy, or
    // premultiplying the input's texels itself (PremultipliedInput).
    const bool inShader = PremultipliedInput::InShader(mParent);
    // The sign tells the variants apart: spin is 5 with a premultiplied copy and -5 when
    // premultiplying in the shader. No known type is 0, so the initial 0 always leads to
    // setProgram.
    const int32_t program = inShader ? -type : type;
    if (program != mProgramType) {
        mPass.setProgram(mParent,
                         std::string(kMatchName) + "_" + std::to_string(type) +
                             (inShader ? "_premultiplying" : ""),
                         FragmentSource(type, inShader),
                         Render_Effects_Common_EffectVertexPlainA_glsl);
        mProgramType = program;
    }
    const Vec2i size = EffectScaledWorkingSize(*this);
    Vec2T<float> offset(0.0f, 0.0f);
    if (RenderLayer* layer = RenderLayer::parentLayerOf(*this)) {
        offset = layer->layerSizeExtendData().offset;
    }
    const float ratio = mParent->resolutionRatio();
    // std::max would hand a NaN quality straight back, hence the finite test before it. The
    // default of 10 reaches the shader as 0.1, the minimum as 0.01.
    const float quality = std::isfinite(mQuality) ? std::max(mQuality, kMinQuality) : kMinQuality;
    // Samples fall between texels: they read premultiplied colour, so that their fetches mix
    // colour weighted by alpha.
    const PremultipliedInput::Source source = mPremultiply.read(mParent, input);
    if (!source) return false;
    GLShader* shader = mPass.begin(mParent, source.texture());
    if (shader == nullptr) return false;
    source.setUniforms(*shader);
    shader->setUniform2f("texSize", static_cast<float>(size.x), static_cast<float>(size.y));
    // The offset is in layer pixels, so it is added before scaling: centre 100, offset 20 and
    // ratio 0.5 give 60.
    shader->setUniform2f("center", (mCenter.x + offset.x) * ratio, (mCenter.y + offset.y) * ratio);
    shader->setUniform1f("blur", mAmount);
    shader->setUniform1f("quality", quality / 100.0f);
    mPass.draw();
    return true;
}

void CCRadialBlur::unprepare() {
    mPass.release();
    mPremultiply.release();
    // Without this the next draw of the same type would find its program number unchanged and skip
    // setProgram on a released pass.
    mProgramType = 0;
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
