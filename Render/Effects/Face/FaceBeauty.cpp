/*
 * Runs a beauty effect as a chain of shader passes over a layer's picture. The prepare step builds
 * the two blur sub-effects and the two look-up textures once, and drawing then reads them, so a
 * frame has to be prepared before it is drawn. Drawing picks the shortest path for the two
 * intensities: nothing, the complexion pass straight into the caller's target, or the whole chain
 * through temporary textures. Releasing empties the handles that the prepare step tests, so the
 * next prepared frame builds them afresh.
 */
#include "Render/Effects/Face/FaceBeauty.h"

#include <algorithm>

#include "Render/Effects/Blur/BilateralBlurEffect.h"
#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/Face/BeautyTables.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Face_BeautyVertex_glsl[];
extern const char Render_Effects_Face_BeautyFlipVertex_glsl[];
extern const char Render_Effects_Face_BeautyHighPassFragment_glsl[];
extern const char Render_Effects_Face_BeautyComplexionFragment_glsl[];
extern const char Render_Effects_Face_BeautyAdjustFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<FaceBeauty> FaceBeautyHelper(FaceBeauty::kMatchName);

// The complexion pass's level mapping: (c - black) x range.
constexpr float kLevelRangeInv = 1.040816f;
// 5/255, paired with 255/245 above: level 5 maps to 0 and level 250 to (250 - 5)/255 x 1.040816,
// about 1.
constexpr float kLevelBlack = 0.01960784f;

// The sign goes to the shaders beside each texture whose row order can differ, so pictures stored
// either way up can be mixed in one pass.
float flipOf(const GLTexture& texture) { return texture.upsideDown ? -1.0f : 1.0f; }

}  // namespace

FaceBeauty::FaceBeauty(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mComplexionPass("ZE_Beauty_Complex", Render_Effects_Face_BeautyComplexionFragment_glsl,
                      EffectPassNaming::kA, Render_Effects_Face_BeautyFlipVertex_glsl),
      mHighPass("ZE_High_Pass_Filter", Render_Effects_Face_BeautyHighPassFragment_glsl,
                EffectPassNaming::kA, Render_Effects_Face_BeautyVertex_glsl),
      mAdjustPass("ZE_Beauty_Adjust_Filter", Render_Effects_Face_BeautyAdjustFragment_glsl,
                  EffectPassNaming::kA, Render_Effects_Face_BeautyVertex_glsl) {
    mComplexionPass.registerProgram(mParent);
    mHighPass.registerProgram(mParent);
    mAdjustPass.registerProgram(mParent);
}

// The blurs and look-up textures are left out on purpose: the copy starts without them and makes
// its own in prepareForFrame, so the two objects never delete the same texture ids.
FaceBeauty::FaceBeauty(const FaceBeauty& other)
    : RenderEffect(other),
      mComplexion(other.mComplexion),
      mAdjust(other.mAdjust),
      mComplexionPass(other.mComplexionPass),
      mHighPass(other.mHighPass),
      mAdjustPass(other.mAdjustPass) {}

FaceBeauty::~FaceBeauty() { releasePasses(); }

// The value is unsigned, so only the top needs holding: 150 becomes 100. 0 takes the complexion
// pass out of the chain.
void FaceBeauty::setComplexionIntensity(uint32_t intensity) {
    mComplexion = std::min(intensity, kMaxIntensity);
}

void FaceBeauty::setAdjustIntensity(uint32_t intensity) {
    mAdjust = std::min(intensity, kMaxIntensity);
}

void FaceBeauty::prepareForFrame(const TimeUnit& time) {
    auto* layer = dynamic_cast<RenderLayer*>(mParent);
    // Both blurs are made together, so testing the first covers the second. With a parent that is
    // not a RenderLayer they stay null, and drawSelf then refuses any non-zero adjust intensity.
    if (!mFirstBlur && layer != nullptr) {
        mFirstBlur = std::make_unique<BilateralBlurEffect>(layer);
        mFirstBlur->setIsSubEffect(true);
        mFirstBlur->setBlurScale(kFirstBlurScale);
        mSecondBlur = std::make_unique<BilateralBlurEffect>(layer);
        mSecondBlur->setIsSubEffect(true);
        mSecondBlur->setBlurScale(kSecondBlurScale);
    }
    // The gray curve's id stands for both textures, which are created and deleted as a pair.
    if (mGrayCurve.id == 0) {
        const std::vector<uint8_t> curve = BeautyGrayCurve();
        mGrayCurve = CreateTexture(256, 1, true, curve.data());
        const std::vector<uint8_t> table = BeautyColourTable();
        // Stored top row first.
        mColourTable = CreateTexture(kBeautyTableSide, kBeautyTableSide, true, table.data());
        // Makes flipOf give -1 for lookupFlip. The gray curve is a single row, so it needs no such
        // mark.
        mColourTable.upsideDown = true;
    }
    RenderEffect::prepareForFrame(time);
}

// Draws into whichever target is bound: the caller's when this pass is the whole effect, or a
// temporary one when the blurs follow.
bool FaceBeauty::drawComplexion(const GLTexture& input) {
    GLShader* shader = mComplexionPass.begin(mParent, input, true, false, "inputTexture");
    if (shader == nullptr) return false;
    shader->setUniform1f("inputFlip", flipOf(input));
    mComplexionPass.bindTexture("grayTexture", mGrayCurve.id, 1);
    mComplexionPass.bindTexture("lookupTexture", mColourTable.id, 2);
    shader->setUniform1f("lookupFlip", flipOf(mColourTable));
    shader->setUniform1f("levelRangeInv", kLevelRangeInv);
    shader->setUniform1f("levelBlack", kLevelBlack);
    // Percent to mixing weight: the default 50 gives 0.5.
    shader->setUniform1f("alpha", static_cast<float>(mComplexion) / 100.0f);
    mComplexionPass.draw();
    return true;
}

bool FaceBeauty::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input || mParent == nullptr || (mComplexion == 0 && mAdjust == 0)) return false;
    if (mAdjust == 0) return drawComplexion(*input);
    if (!mFirstBlur) return false;
    const Vec2i size = EffectScaledWorkingSize(*this);
    const int w = size.x;
    const int h = size.y;
    mFirstBlur->setSize(w, h);
    mSecondBlur->setSize(w, h);

    // work is the picture the later passes start from: the input itself, or the complexion result
    // once that pass has run.
    std::shared_ptr<GLTexture> work = input;
    if (mComplexion != 0) {
        std::shared_ptr<GLTexture> complexion = EffectTempTexture(mParent, w, h);
        if (!WithTempTarget(mParent, complexion, [&] { return drawComplexion(*input); })) {
            return false;
        }
        work = complexion;
    }
    std::shared_ptr<GLTexture> blurA = EffectTempTexture(mParent, w, h);
    if (!WithTempTarget(mParent, blurA, [&] { return mFirstBlur->draw(work, time); })) {
        return false;
    }
    std::shared_ptr<GLTexture> highPass = EffectTempTexture(mParent, w, h);
    const bool highPassDrawn = WithTempTarget(mParent, highPass, [&] {
        GLShader* shader = mHighPass.begin(mParent, *work, true, false, "inputTexture");
        if (shader == nullptr) return false;
        shader->setUniform1f("inputFlip", flipOf(*work));
        mHighPass.bindTexture("blurTexture", blurA->id, 1);
        shader->setUniform1f("intensity", kHighPassIntensity);
        mHighPass.draw();
        return true;
    });
    if (!highPassDrawn) return false;
    std::shared_ptr<GLTexture> blurC = EffectTempTexture(mParent, w, h);
    if (!WithTempTarget(mParent, blurC, [&] { return mSecondBlur->draw(highPass, time); })) {
        return false;
    }
    // Only its blurred form, blurC, is read from here on, so this reference is dropped before the
    // last pass.
    highPass.reset();

    // The blend goes to the caller's target and reads four pictures: the untouched input as
    // orTexture, the working picture, its blur and the blurred high-pass.
    GLShader* shader = mAdjustPass.begin(mParent, *input, true, false, "orTexture");
    if (shader == nullptr) return false;
    shader->setUniform1f("orFlip", flipOf(*input));
    mAdjustPass.bindTexture("inputTexture", work->id, 1);
    shader->setUniform1f("inputFlip", flipOf(*work));
    mAdjustPass.bindTexture("blurTexture", blurA->id, 2);
    mAdjustPass.bindTexture("highPassBlurTexture", blurC->id, 3);
    shader->setUniform1f("intensity", static_cast<float>(mAdjust) / 100.0f);
    mAdjustPass.draw();
    return true;
}

// Runs from both unprepare and the destructor. Resetting the handles to empty ones keeps a second
// run from seeing old ids, and lets prepareForFrame notice that the textures must be made again.
void FaceBeauty::releasePasses() {
    mFirstBlur.reset();
    mSecondBlur.reset();
    DeleteTexture(mGrayCurve);
    DeleteTexture(mColourTable);
    mGrayCurve = GLTexture();
    mColourTable = GLTexture();
    mComplexionPass.release();
    mHighPass.release();
    mAdjustPass.release();
}

void FaceBeauty::unprepare() {
    releasePasses();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
