/*
 * Draws the skin touch-up in one pass with a program assembled from text. Setters clamp a value
 * and store it as the default of a parameter stream; prepareForFrame reads the streams at the
 * frame's time into the members, and drawSelf turns those into a block mask and uniforms, so a set
 * value reaches the picture only after the next prepareForFrame. The skin hue has no stream and
 * goes straight to its member. A new mask makes a new program.
 */
#include "Render/Effects/Face/FaceTouch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Face_FaceTouchHead_glsl[];
extern const char Render_Effects_Common_EffectVertexPlainA_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<FaceTouch> FaceTouchHelper(FaceTouch::kMatchName);

// Sigma of the kernel's spatial weights, in pixels.
constexpr float kSpatialSigma = 10.0f;

// The # flag keeps the decimal point: 10 prints as 10.0000, not as 10, which GLSL would read as an
// integer.
std::string literal(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%#.6g", static_cast<double>(value));
    return text;
}

// NaN would pass through std::clamp unchanged, so non-finite values become 0 first; infinity too
// gives 0, not high. With high 100, 150 gives 100 and -5 gives 0.
float clampedOrZero(float value, float high) {
    return std::isfinite(value) ? std::clamp(value, 0.0f, high) : 0.0f;
}

}  // namespace

const ParameterTable<FaceTouch>& FaceTouch::Parameters() {
    using Row = ParameterTable<FaceTouch>::Row;
    // Rows follow the order of Parameter, and their defaults repeat the member initialisers of the
    // class.
    static const ParameterTable<FaceTouch> table({
        Row::Number(1, "Skin Blur", &FaceTouch::mBlur, 9.0, 0.0, kMaxBlur),
        Row::Number(2, "Skin Blur Range", &FaceTouch::mRange, 10.0, 0.0, 100.0),
        Row::Number(3, "Skin Whiten", &FaceTouch::mWhiten, 30.0, 0.0, 100.0),
        Row::Number(4, "Skin Redden", &FaceTouch::mRedden, 0.0, 0.0, 100.0),
        Row::Number(5, "Skin Pinking", &FaceTouch::mPinking, 0.0, 0.0, 100.0),
    });
    return table;
}

FaceTouch::FaceTouch(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
}

// The copy starts with mProgramBlocks at -1, so its first draw sets up its own program.
FaceTouch::FaceTouch(const FaceTouch& other)
    : RenderEffect(other),
      mBlur(other.mBlur),
      mRange(other.mRange),
      mWhiten(other.mWhiten),
      mRedden(other.mRedden),
      mPinking(other.mPinking),
      mSkinHue(other.mSkinHue) {}

void FaceTouch::setDefault(Parameter parameter, float value) {
    if (const auto& stream = mParameters.stream(parameter)) {
        stream->setDefaultValue(PropertyValue(static_cast<double>(value), PropertyValue::kNumber));
    }
}

float FaceTouch::defaultOf(Parameter parameter) const {
    const auto& stream = mParameters.stream(parameter);
    return stream && stream->defaultValue() ? static_cast<float>(stream->defaultValue()->number())
                                            : 0.0f;
}

void FaceTouch::setBlurAmount(float value) { setDefault(kBlur, clampedOrZero(value, kMaxBlur)); }
void FaceTouch::setSkinColorRange(float value) { setDefault(kRange, clampedOrZero(value, 100)); }
void FaceTouch::setWhiten(float value) { setDefault(kWhiten, clampedOrZero(value, 100)); }
void FaceTouch::setRedden(float value) { setDefault(kRedden, clampedOrZero(value, 100)); }
void FaceTouch::setPinking(float value) { setDefault(kPinking, clampedOrZero(value, 100)); }
void FaceTouch::setSkinHue(float hue) { mSkinHue = clampedOrZero(hue, 1.0f); }
float FaceTouch::getBlurAmount() const { return defaultOf(kBlur); }
float FaceTouch::getSkinColorRange() const { return defaultOf(kRange); }
float FaceTouch::getWhiten() const { return defaultOf(kWhiten); }
float FaceTouch::getRedden() const { return defaultOf(kRedden); }
float FaceTouch::getPinking() const { return defaultOf(kPinking); }

// 9 and 10 both give 4, a 9 by 9 kernel; 1 gives 0, a single read; 0.9 truncates to 0 and gives
// -1.
int FaceTouch::KernelHalf(float blurAmount) {
    const int kernel = static_cast<int>(clampedOrZero(blurAmount, kMaxBlur));
    return kernel > 0 ? (kernel - 1) / 2 : -1;
}

std::string FaceTouch::FragmentSource(int blocks) {
    const int maxSide = 2 * KernelHalf(kMaxBlur) + 1;
    std::ostringstream s;
    s << "#define kMaxTaps " << maxSide * maxSide << "\n#define kSpatialSigma "
      << literal(kSpatialSigma) << "\n"
      << Render_Effects_Face_FaceTouchHead_glsl;
    s << "vec3 adjustColour(vec3 c) {\n";
    // 1 - (1 - c)^2 lifts the middle and leaves 0 and 1 alone. With c and luma at 0.5 and
    // whitening 0.3, the mix goes 0.15 of the way to 0.75, which is 0.5375.
    if (blocks & kWhitenBlock) {
        s << "    c = clamp(mix(c, 1.0 - (1.0 - c) * (1.0 - c), whitening * dot(lumaFactor, c)), "
             "0.0, 1.0);\n";
    }
    // Mixing by 1 + redden goes past r, away from its grey: r 0.9, grey 0.5 and redden 1 give 1.3,
    // hence the clamp at the end. t4 moves blue halfway to green.
    if (blocks & kReddenBlock) {
        s << "    vec3 r = mix(c, 1.0 - (1.0 - c) * (1.0 - c), 0.2 * redden);\n"
             "    vec3 t3 = mix(vec3(dot(r, lumaFactor)), r, 1.0 + redden);\n"
             "    vec3 t4 = mix(t3.xyy, t3, 0.5);\n"
             "    float t5 = dot(t4, lumaFactor);\n"
             "    c = clamp(mix(t3, mix(t4, sqrt(t4), t5), redden * t5), 0.0, 1.0);\n";
    }
    // Each channel's two weights add up to 1, so 0 and 1 stay put. At 0.25 red becomes 0.3525,
    // green 0.392 and blue 0.441.
    if (blocks & kPinkingBlock) {
        s << "    vec3 p = vec3(0.41 * sqrt(c.r) + 0.59 * c.r, 0.568 * sqrt(c.g) + 0.432 * c.g,\n"
             "                  0.7640001 * sqrt(c.b) + 0.2359999 * c.b);\n"
             "    c = clamp(mix(c, p, pinking * dot(lumaFactor, c)), 0.0, 1.0);\n";
    }
    s << "    return c;\n}\n";
    return s.str();
}

void FaceTouch::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool FaceTouch::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    // A strength below 1 leaves its block out: whiten 30 with the others at 0 gives mask 1.
    const int blocks = (mWhiten >= 1.0f ? kWhitenBlock : 0) | (mRedden >= 1.0f ? kReddenBlock : 0) |
                       (mPinking >= 1.0f ? kPinkingBlock : 0);
    if (blocks != mProgramBlocks) {
        const std::string fragment = FragmentSource(blocks);
        mPass.setProgram(mParent,
                         EffectPass::GeneratedKey(
                             kMatchName, Render_Effects_Common_EffectVertexPlainA_glsl, fragment),
                         fragment, Render_Effects_Common_EffectVertexPlainA_glsl);
        mProgramBlocks = blocks;
    }
    const Vec2i size = EffectScaledWorkingSize(*this);
    GLShader* shader = mPass.begin(mParent, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewSize", static_cast<float>(std::max(size.x, 1)),
                         static_cast<float>(std::max(size.y, 1)));
    shader->setUniform1f("redden", mRedden / 100.0f);
    shader->setUniform1f("skinHue", mSkinHue);
    shader->setUniform1f("pinking", mPinking / 100.0f);
    shader->setUniform1f("whitening", mWhiten / 100.0f);
    shader->setUniform1f("skinColorRange", mRange / 100.0f);
    shader->setUniform1f("kernelHalf", static_cast<float>(KernelHalf(mBlur)));
    mPass.draw();
    return true;
}

void FaceTouch::unprepare() {
    mPass.release();
    // Without this an unchanged mask would skip setProgram after the release.
    mProgramBlocks = -1;
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
