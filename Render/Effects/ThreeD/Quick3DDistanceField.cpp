/*
 * Builds the height map in passes over the two textures of mPair, where a pass reads what the one
 * before it wrote. setBounds() must come first, since it fixes the reduced window and source size
 * that draw() hands to the shaders. draw() then marks seeds, floods them, combines the flood with
 * the input picture into the output texels and optionally blurs these. After a successful draw the
 * result is in readTexture().
 */
#include "Render/Effects/ThreeD/Quick3DDistanceField.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/DistanceField/DistanceFieldBlurRender.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Log/corelog/ZELog.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_ThreeD_Quick3DSeedFragment_glsl[];
extern const char Render_Effects_ThreeD_Quick3DFloodFragment_glsl[];
extern const char Render_Effects_ThreeD_Quick3DOutputFragment_glsl[];

namespace Tolvane::Core {

namespace {

// The upper bound of ClampType(). A channel added after kBlue must move this and get its own line
// in FaceLine().
constexpr int kLastType = static_cast<int>(InnerDistanceType::kBlue);

// Gives the body of the GLSL function faceValue(), so the lines may use its parameters pixel and m
// and nothing local to the caller. kNone leaves the switch for the plain mix value at the end.
const char* FaceLine(InnerDistanceType type) {
    switch (type) {
        case InnerDistanceType::kLuminance:
            return "return dot(pixel.rgb, vec3(0.2125, 0.7154, 0.0721)) * m;";
        case InnerDistanceType::kRed:
            return "return pixel.r * m;";
        case InnerDistanceType::kGreen:
            return "return pixel.g * m;";
        case InnerDistanceType::kBlue:
            return "return pixel.b * m;";
        case InnerDistanceType::kNone:
            break;
    }
    return "return m;";
}

}  // namespace

// The seed and flood programs are fixed and registered here. The output program depends on the
// face channel, so draw() sets it once the channel is known.
Quick3DDistanceField::Quick3DDistanceField(RenderPassOwner* layer)
    : mLayer(layer),
      mSeed("Quick3DFirstShader", Render_Effects_ThreeD_Quick3DSeedFragment_glsl,
            EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mFlood("Quick3DJfaShader", Render_Effects_ThreeD_Quick3DFloodFragment_glsl,
             EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mPair(layer) {
    mSeed.registerProgram(layer);
    mFlood.registerProgram(layer);
}

// Defined here because the header merely declares the blur classes, and their unique_ptr members
// need the complete types to delete them.
Quick3DDistanceField::~Quick3DDistanceField() = default;

int Quick3DDistanceField::CalculateJFAIteration(int distance, int downsample) {
    return JumpFlood::CalculateJFAIteration(distance, downsample, kMinIterations);
}

InnerDistanceType Quick3DDistanceField::ClampType(int channel) {
    return static_cast<InnerDistanceType>(std::clamp(channel, 0, kLastType));
}

std::string Quick3DDistanceField::OutputFragment(InnerDistanceType type) {
    std::string text = Render_Effects_ThreeD_Quick3DOutputFragment_glsl;
    // GLSL wants a function declared before it is called. The definition lands at the end, so the
    // fixed text has to carry a matching prototype if it calls faceValue().
    text += "\nfloat faceValue(vec4 pixel, float m) {\n    ";
    text += FaceLine(type);
    text += "\n}\n";
    return text;
}

void Quick3DDistanceField::setBounds(const RectT<float>& window, const Vec2T<float>& sourceSize,
                                     int downsample) {
    mDownsample = JumpFlood::ClampDownsample(downsample);
    const float a = static_cast<float>(mDownsample);
    mSourceSize = Vec2T<float>(std::round(sourceSize.x / a), std::round(sourceSize.y / a));
    // With downsample 2, a window at (-3, 5) of 101 x 51 becomes one at (-2, 2) of 51 x 26. The
    // origin can be negative when the window reaches past the picture.
    mWindow = RectT<float>(std::floor(window.x / a), std::floor(window.y / a),
                           std::ceil(window.width / a), std::ceil(window.height / a));
    mOrigin = Vec2T<float>(mWindow.x, mWindow.y);
    mViewSize = Vec2i(SaturatingCast<int>(mWindow.width), SaturatingCast<int>(mWindow.height));
}

bool Quick3DDistanceField::draw(const std::shared_ptr<GLTexture>& input, float distance,
                                float smooth, bool faceSmooth, int type, float mixWidth) {
    if (!input || mLayer == nullptr) return false;
    if (!JumpFlood::Available(mLayer)) {
        ZELogError("3D extrusion height map: half-float textures cannot be drawn into; no field");
        return false;
    }
    if (mViewSize.x <= 0 || mViewSize.y <= 0 || mSourceSize.x <= 0.0f || mSourceSize.y <= 0.0f) {
        return false;
    }
    if (!mPair.begin(mViewSize)) return false;
    mIterations = CalculateJFAIteration(SaturatingCast<int>(distance), mDownsample);
    // The pass count takes the distance in source pixels together with the factor, while the
    // shader compares flood pixels: distance 100 at downsample 2 gives a limit of 50.
    const float limit = distance / static_cast<float>(mDownsample);
    const float w = static_cast<float>(mViewSize.x);
    const float h = static_cast<float>(mViewSize.y);
    auto place = [&](GLShader& shader) {
        shader.setUniform2f("viewSize", w, h);
        shader.setUniform2f("srcSize", mSourceSize);
        shader.setUniform2f("origin", mOrigin);
    };

    bool drawn = mPair.pass(mSeed, *input, place);
    // Both ends are included, so the minimum of 3 iterations means four flood passes. The first
    // failed pass ends the loop.
    for (int level = 0; drawn && level <= mIterations; ++level) {
        drawn = mPair.pass(mFlood, *mPair.readTexture(), [&](GLShader& shader) {
            shader.setUniform2f("viewSize", w, h);
            shader.setUniform1f("level", static_cast<float>(level));
            shader.setUniform1f("maxLevel", static_cast<float>(mIterations));
            shader.setUniform1f("noSeed", kNoSeed);
        });
    }
    mPair.setLinear();
    if (!drawn) return false;

    const InnerDistanceType wanted = ClampType(type);
    // mOutputType starts as kNone, which is also a valid request, so mOutputSet is needed to get
    // the first program built. The key carries the type number, which keeps the variants apart.
    if (!mOutputSet || wanted != mOutputType) {
        const std::string key = "Quick3DOutputShader" + std::to_string(static_cast<int>(wanted));
        mOutput.setProgram(mLayer, key, OutputFragment(wanted),
                           Render_Effects_Common_EffectVertexPlainB_glsl);
        mOutputType = wanted;
        mOutputSet = true;
    }
    // Held by its own pointer because the pass below works on the same pair. The output needs two
    // pictures: the flood for the distance and the input for the face value.
    const std::shared_ptr<GLTexture> flood = mPair.readTexture();
    drawn = mPair.pass(
        mOutput, *input,
        [&](GLShader& shader) {
            mOutput.bindTexture("t0", flood->id, 1);
            place(shader);
            shader.setUniform1f("distLimit", limit);
            shader.setUniform1f("mixWidth", mixWidth / static_cast<float>(mDownsample));
        },
        "screenTexture");
    if (!drawn) return false;

    DistanceFieldBlurRender* blur = nullptr;
    if (faceSmooth) {
        if (!mBlur) mBlur = std::make_unique<Quick3DGaussianBlurRender>();
        blur = mBlur.get();
    } else {
        if (!mBlur2) mBlur2 = std::make_unique<Quick3DGaussianBlur2Render>();
        blur = mBlur2.get();
    }
    blur->setBlurScale(smooth);
    // Below 1 the unblurred field stands as the result. Otherwise the blur reads and writes the
    // same field, so it borrows the pair's other texture as its temporary one and gives it up
    // afterwards, also when it failed.
    if (smooth >= 1.0f) {
        blur->setTempTexture(mPair.writeTexture());
        const std::shared_ptr<GLTexture> field = mPair.readTexture();
        drawn = WithTempTarget(mLayer, field, [&] { return blur->draw(mLayer, mViewSize, field); });
        blur->setTempTexture(nullptr);
    }
    return drawn;
}

}  // namespace Tolvane::Core
