/*
 * Draws the change from the effect's input to the target layer's picture in a single pass.
 * prepareForFrame loads the parameters; drawSelf then fetches the second picture, picks the clip
 * or tile program, and sets the uniforms from the loaded values and the progress. For the
 * placements it calls makeTransform once per picture, which gathers its input through motionInput
 * and leaves the calculation to MakeMotion. generateSourceTime reads the target layer by itself,
 * so it does not depend on a frame having been prepared.
 */
#include "Render/Effects/Transition/TransitionKit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Render/Effects/Common/EffectLayerSourceTime.h"
#include "Render/Effects/Geometric/EffectDrawSize.h"
#include "Render/Effects/Geometric/EffectPictures.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Transition_TransitionKitHead_glsl[];
extern const char Render_Effects_Transition_TransitionKitClip_glsl[];
extern const char Render_Effects_Transition_TransitionKitTile_glsl[];
extern const char Render_Effects_Transition_TransitionKitMain_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<TransitionKit> Kit(TransitionKit::kMatchName);

// Layer Mode as loaded: 0 clip, 1 repeat, 2 mirror; -1 (a stored 0) repeats. Others are held to
// this range: their mirror weights would leave 0..1.
constexpr int kFirstLayerMode = -1;
constexpr int kLastLayerMode = 2;

// Both programs share head and main, so a uniform declared there has to suit the clip and the tile
// variant alike.
std::string program(const char* variant) {
    return std::string(Render_Effects_Transition_TransitionKitHead_glsl) + variant +
           Render_Effects_Transition_TransitionKitMain_glsl;
}

}  // namespace

const ParameterTable<TransitionKit>& TransitionKit::Parameters() {
    using Row = ParameterTable<TransitionKit>::Row;
    using E = TransitionKit;
    const ParameterKind menu = ParameterKind::kMenu;
    // The row numbers have gaps, but the Parameter enumerators count positions: kCenter is 3 while
    // its row is numbered 5. A row added or moved here needs the same change in the enum.
    static const ParameterTable<TransitionKit> table({
        Row::Layer(1, "Target Layer", &E::mTargetLayer),
        Row::Scalar(menu, 2, "Layer Mode", &E::mLayerMode, 0, {}, {}),
        Row::Percent(3, "Progress", &E::mProgress, 0.0),
        Row::Point2D(5, "Center", &E::mCenter, Vec2T<float>()),
        Row::Percent(6, "Offset X", &E::mOffsetX, 0.0),
        Row::Percent(7, "Offset Y", &E::mOffsetY, 0.0),
        Row::Scalar(menu, 8, "Offset Mode", &E::mOffsetMode, 0, {}, {}),
        Row::Percent(9, "Scale X", &E::mScaleX, 0.0),
        Row::Percent(10, "Scale Y", &E::mScaleY, 0.0),
        Row::Scalar(menu, 11, "Scale Mode", &E::mScaleMode, 0, {}, {}),
        Row::Number(12, "Rotation", &E::mRotation, 0.0),
        Row::Scalar(menu, 13, "Rotation Mode", &E::mRotationMode, 0, {}, {}),
        Row::Number(16, "Wiggle Position", &E::mWigglePosition, 0.0),
        Row::Number(17, "Wiggle Rotation", &E::mWiggleRotation, 0.0),
        Row::Percent(18, "Wiggle Scale", &E::mWiggleScale, 0.0),
        Row::Number(19, "Wiggle Frequency", &E::mWiggleFrequency, 0.0),
        Row::Checkbox(20, "Uniform Wiggle", &E::mUniformWiggle, false),
        Row::Percent(23, "Distortion Scale", &E::mDistortionScale, 0.0),
        Row::Percent(24, "Chromatic Aberration Scale", &E::mChromaticAberrationScale, 0.0),
        Row::Scalar(menu, 25, "Distortion Mode", &E::mDistortionMode, 0, {}, {}),
        Row::Color(28, "Tint Color", &E::mTintColor, ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f)),
        Row::Percent(29, "Tint Strength", &E::mTintStrength, 0.0),
        Row::Percent(30, "Hue", &E::mHue, 0.0),
        Row::Percent(31, "Saturation", &E::mSaturation, 0.0),
        Row::Percent(32, "Brightness", &E::mBrightness, 0.0),
        Row::Percent(33, "Contrast", &E::mContrast, 0.0),
    });
    return table;
}

// The clip program's name carries the suffix "_0" and the tile program has the bare match name,
// which keeps the two apart.
TransitionKit::TransitionKit(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mClipPass(std::string(kMatchName) + "_0",
                program(Render_Effects_Transition_TransitionKitClip_glsl), EffectPassNaming::kB,
                Render_Effects_Common_EffectVertexPlainB_glsl),
      mTilePass(kMatchName, program(Render_Effects_Transition_TransitionKitTile_glsl),
                EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    // These rows hold choices, not amounts. A mix of two keys would select a mode that neither key
    // names.
    for (int row :
         {kTargetLayer, kLayerMode, kOffsetMode, kScaleMode, kRotationMode, kDistortionMode}) {
        if (const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(row))
            stream->setHoldOnly(true);
    }
    mClipPass.registerProgram(layer);
    mTilePass.registerProgram(layer);
}

// Only the base and the passes are copied. Loaded values and wiggle results start from their
// defaults, so the copy needs its own prepareForFrame before it draws.
TransitionKit::TransitionKit(const TransitionKit& other)
    : RenderEffect(other), mClipPass(other.mClipPass), mTilePass(other.mTilePass) {}

void TransitionKit::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

// Makes Center and Wiggle Position independent of the authored size. With a reference of 1080 x
// 1920, a Center of (540, 960) becomes (0.5, 0.5); MakeMotion multiplies that by the layer's size,
// so a 540 x 960 layer gets its pivot at (270, 480), before offset and resolution ratio.
TransitionKit::MotionInput TransitionKit::motionInput() const {
    MotionInput in;
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    const LayerSizeExtendData empty;
    const LayerSizeExtendData& record = layer != nullptr ? layer->layerSizeExtendData() : empty;
    // The size the template's values were made for; one with a zero side counts as none.
    Vec2i reference = originalDataRatio();
    if (reference.x == 0 || reference.y == 0) reference = record.baseSize;
    // False when the layer's own size has a zero side too. Center and Wiggle Position then become
    // 0, which avoids a division by zero.
    const bool relative = reference.x != 0 && reference.y != 0;
    in.progress = mProgress;
    in.center = relative ? Vec2T<float>(mCenter.x / static_cast<float>(reference.x),
                                        mCenter.y / static_cast<float>(reference.y))
                         : Vec2T<float>();
    // Divided by the width for both axes, because MakeMotion multiplies both by the grown width.
    in.wigglePosition = relative ? mWigglePosition / static_cast<float>(reference.x) : 0.0f;
    in.offsetX = mOffsetX;
    in.offsetY = mOffsetY;
    in.offsetMode = mOffsetMode;
    in.scaleX = mScaleX;
    in.scaleY = mScaleY;
    in.scaleMode = mScaleMode;
    in.rotation = mRotation;
    in.rotationMode = mRotationMode;
    in.wiggleRotation = mWiggleRotation;
    in.wiggleScale = mWiggleScale;
    in.wiggleFrequency = mWiggleFrequency;
    in.uniformWiggle = mUniformWiggle;
    in.grownSize = record.size;
    in.layerSize = record.baseSize;
    in.offset = record.offset;
    in.resolutionRatio = layer != nullptr ? layer->resolutionRatio() : 1.0f;
    return in;
}

// MakeMotion compares direction with 1 exactly, and the direction matters only when the loaded
// Offset Mode is not 0. Example with Offset X 0.5, a 1000 pixel wide viewport, one-way progress
// 0.25 and no wiggle: the previous picture moves by 125 pixels and the next by 125 - 500 = -375.
// At progress 1 they reach 500 and 0, so the next picture ends in place.
AffineT<float>& TransitionKit::makeTransform(const TimeUnit& time, float direction,
                                             const Vec2T<float>& viewport, AffineT<float>& out) {
    const Motion motion =
        MakeMotion(motionInput(), static_cast<float>(time.seconds()), direction, viewport);
    // The wiggle does not depend on direction, so both calls in one draw store the same values.
    mWigglePositionResult = motion.wigglePosition;
    mWiggleScaleResult = motion.wiggleScale;
    mWiggleRotationResult = motion.wiggleRotation;
    out = motion.inverse;
    return out;
}

bool TransitionKit::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || layer == nullptr) return false;
    std::shared_ptr<GLTexture> next = EffectLayerPictureOrClear(*this, mTargetLayer, time, input);
    if (!next) return false;
    // A loaded 5 becomes 2. The warning adds 1 to both numbers to show them as stored, here 6 and
    // 3.
    const int mode = std::clamp(mLayerMode, kFirstLayerMode, kLastLayerMode);
    if (mode != mLayerMode) {
        mModeWarning.warn("ZE_Transition_Kit: Layer Mode %d is out of range; %d is used",
                          mLayerMode + 1, mode + 1);
    }
    const Vec2i size = EffectDrawPixels(*this);
    const Vec2T<float> viewport(static_cast<float>(size.x), static_cast<float>(size.y));
    // Only mode 0 clips; -1, 1 and 2 all use the tile program.
    EffectPass& pass = mode == 0 ? mClipPass : mTilePass;
    GLShader* shader = pass.begin(layer, *input, true, false, "previousTexture");
    if (shader == nullptr) return false;
    const float p = mProgress;
    // J follows the Distortion Mode, while m below always goes there and back: at p = 0.25 m is
    // 0.5, at p = 0.5 it is 1, and at both ends it is 0.
    const float J = ActionProgress(p, mDistortionMode);
    const float m = 1.0f - std::fabs(static_cast<float>(1.0 - 2.0 * static_cast<double>(p)));
    shader->setUniform1f("previousFlip", input->upsideDown ? -1.0f : 1.0f);
    pass.bindTexture("nextTexture", next->id, 1);
    shader->setUniform1f("nextFlip", next->upsideDown ? -1.0f : 1.0f);
    shader->setUniform1i("layerMode", mode);
    shader->setUniform2f("viewPort", viewport);
    shader->setUniform1f("factor", p);
    // In a one-way mode the first value starts at 0 and the second ends at 0. With scale 0.4 and p
    // = 0.25 they are -0.1 and 0.3. In there-and-back mode both are equal and vanish at either
    // end.
    shader->setUniform1f("lensDistortion0", -J * mDistortionScale);
    shader->setUniform1f("lensDistortion1", mDistortionMode != 0
                                                ? mDistortionScale - J * mDistortionScale
                                                : -J * mDistortionScale);
    shader->setUniform1f("chromaticAberration", J * mChromaticAberrationScale);
    AffineT<float> previous;
    AffineT<float> following;
    makeTransform(time, 1.0f, viewport, previous);
    makeTransform(time, -1.0f, viewport, following);
    shader->setUniformMatrix3f("transform0", &previous, 1);
    shader->setUniformMatrix3f("transform1", &following, 1);
    shader->setUniform4f("tintColor", mTintColor);
    shader->setUniform1f("tint", m * mTintStrength);
    // In radians: mHue of 1 gives a full turn at mid-transition.
    shader->setUniform1f("hueAdjust", m * mHue * 6.2831855f);
    // Saturation and contrast rest at 1 and brightness at 0, the values they have at both ends,
    // where m is 0.
    shader->setUniform1f("saturation", m * mSaturation + 1.0f);
    shader->setUniform1f("brightness", m * mBrightness);
    shader->setUniform1f("contrast", m * mContrast + 1.0f);
    pass.draw();
    return true;
}

// Both passes are released whichever one drew, since Layer Mode can change between frames.
void TransitionKit::unprepare() {
    mClipPass.release();
    mTilePass.release();
    RenderEffect::unprepare();
}

void TransitionKit::generateSourceTime(const TimeUnit& time,
                                       std::map<std::string, std::vector<double>>& sourceTimes,
                                       std::set<std::string>& visited) {
    // Overwrites the loaded target with the one at this time; drawSelf would use it until
    // prepareForFrame loads again.
    KeyframeStream::LoadValueForTime(mParameters.stream(kTargetLayer),
                                     ZeSeconds2Milli(time.seconds()), mTargetLayer);
    EffectLayerSourceTime(*this, getLayerFromParam(mTargetLayer, time), time, sourceTimes, visited);
}

}  // namespace Tolvane::Core
