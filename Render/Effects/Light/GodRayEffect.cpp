/*
 * Draws light streaks from the bright parts of a layer. prepareForFrame loads the frame's
 * parameters into the members; drawSelf then works out a box holding both the picture and the ray
 * centre, has GodRayJFRender fill it with ray sums, and combines those with the input in mPass.
 * Box measures are in ray texels, that is pixels divided by the quality step t, with y upwards.
 * prepareForFrame must come before drawSelf, which reads the members it sets.
 */
#include "Render/Effects/Light/GodRayEffect.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Light_GodRayFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<GodRayEffect> GodRayEffectHelper(GodRayEffect::kMatchName);

}  // namespace

const ParameterTable<GodRayEffect>& GodRayEffect::Parameters() {
    using Row = ParameterTable<GodRayEffect>::Row;
    static const ParameterTable<GodRayEffect> table({
        Row::Percent(1, "God Ray Threshold", &GodRayEffect::mThreshold, 50.0),
        Row::Percent(2, "God Ray ThresholdSmooth", &GodRayEffect::mSmoothness, 0.0),
        Row::Point2D(3, "God Ray Center", &GodRayEffect::mCenter, Vec2T<float>(0.0f, 0.0f)),
        Row::Number(4, "God Ray ShineLength", &GodRayEffect::mShineLength, 2048.0),
        Row::Percent(5, "God Ray Exposure", &GodRayEffect::mExposure, 10.0),
        Row::Integer(6, "God Ray Quality", &GodRayEffect::mQuality, 1),
        Row::Checkbox(7, "God Ray RayOnly", &GodRayEffect::mRayOnly, false),
    });
    return table;
}

GodRayEffect::GodRayEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Light_GodRayFragment_glsl, EffectPassNaming::kB,
            Render_Effects_Common_EffectVertexPlainB_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// The copy gets no mRays and cleared log flags, and its parameter members hold their defaults
// until prepareForFrame loads them.
GodRayEffect::GodRayEffect(const GodRayEffect& other) : RenderEffect(other), mPass(other.mPass) {}

GodRayEffect::~GodRayEffect() = default;

void GodRayEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    // The row's default of 0 becomes 0.01 here, so the threshold pass gets a soft edge of some
    // width.
    mSmoothness = std::max(mSmoothness, kMinSmoothness);
    // Scales the value loaded just above. Without a fresh load each frame the factor would pile
    // up: 4, 16, 64 times.
    mExposure *= 4.0f;
    RenderPass::prepareForFrame(time);
    if (!mRays) mRays = std::make_unique<GodRayJFRender>(mParent);
}

bool GodRayEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    if (!settings->halfFloatRenderable()) {
        // The flag is not reset by unprepare, so the line is logged once in the life of this
        // object.
        if (!mUnsupportedLogged) {
            ZELogError("%s needs half-float textures OpenGL ES 3 draws into; the layer passes",
                       kMatchName);
        }
        mUnsupportedLogged = true;
        return false;
    }
    // Needed when unprepare has dropped the ray object and no prepareForFrame has made a new one
    // since.
    if (!mRays) mRays = std::make_unique<GodRayJFRender>(mParent);
    int32_t t = mQuality;
    if (t < 1 || t > GodRayJFRender::kMaxStep) {
        if (!mQualityLogged) {
            ZELogWarn("%s: God Ray Quality %d works as %d", kMatchName, t,
                      std::clamp(t, 1, GodRayJFRender::kMaxStep));
        }
        mQualityLogged = true;
        t = std::clamp(t, 1, GodRayJFRender::kMaxStep);
    }
    const Vec2i working = EffectWorkingSize(*this);
    const Vec2i size = EffectScaledSize(*this, working);
    if (size.x <= 0 || size.y <= 0) return false;
    const float W = static_cast<float>(size.x);
    const float H = static_cast<float>(size.y);
    const float ratio = mParent->resolutionRatio();
    // The centre in pixels with y upwards, kept within reach of the picture.
    const float reach = kMaxCentreDistance * std::max(W, H);
    float cx = mCenter.x * ratio;
    // The flip happens before scaling: with working.y 1080, a centre y of 100 and a ratio of 0.5,
    // cy is (1080 - 100) * 0.5 = 490.
    float cy = (static_cast<float>(working.y) - mCenter.y) * ratio;
    // std::clamp would let a NaN through, so a centre that is not finite becomes 0 first. For a
    // 1920 x 1080 picture reach is 3840, and cx stays within -3840 to 5760.
    cx = std::isfinite(cx) ? std::clamp(cx, -reach, W + reach) : 0.0f;
    cy = std::isfinite(cy) ? std::clamp(cy, -reach, H + reach) : 0.0f;
    const float tf = static_cast<float>(t);
    // The box runs from low to the far edge of picture or centre. With W = 1920, t = 2 and cx =
    // -400, low.x is -400, the box is (1920 + 400) / 2 = 1160 wide, the picture starts at offset
    // 200, and radial.x is floor(-200) + 0.5 = -199.5. The sum passed to draw, 200 - 199.5 = 0.5,
    // is the centre of the box's first texel.
    const Vec2T<float> low(std::min(cx, 0.0f), std::min(cy, 0.0f));
    const Vec2T<float> raySize((std::max(cx, W) - low.x) / tf, (std::max(cy, H) - low.y) / tf);
    const Vec2T<float> offset(std::fabs(low.x) / tf, std::fabs(low.y) / tf);
    const Vec2T<float> radial(std::floor(cx / tf) + 0.5f, std::floor(cy / tf) + 0.5f);
    if (!mRays->draw(input, Vec2T<float>(W, H), raySize, offset,
                     Vec2T<float>(offset.x + radial.x, offset.y + radial.y),
                     static_cast<float>(kRayLength), Vec2T<float>(mThreshold, mSmoothness), t)) {
        return false;
    }
    GLShader* shader = mPass.begin(mParent, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewSize", W, H);
    mPass.bindTexture("shadowTexture", mRays->readTexture()->id, 1);
    shader->setUniform2f("offset", offset.x, offset.y);
    // The texture holds the box rounded up to whole texels.
    shader->setUniform2f("sSize", static_cast<float>(mRays->raySize().x),
                         static_cast<float>(mRays->raySize().y));
    shader->setUniform2f("radialCenter", radial.x, radial.y);
    // A ray texel spans t pixels, so a shine length of 2048 is 512 texels at quality 4.
    shader->setUniform1f("shadowLength", mShineLength / tf);
    shader->setUniform1f("exposure", mExposure);
    shader->setUniform1f("uStep", static_cast<float>(1.0 / t));
    shader->setUniform1f("shadowOnly", mRayOnly ? 1.0f : 0.0f);
    mPass.draw();
    return true;
}

void GodRayEffect::unprepare() {
    mPass.release();
    // Destroying the ray object makes GL calls to restore texture filters, so the GL context must
    // still be current here.
    mRays.reset();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
