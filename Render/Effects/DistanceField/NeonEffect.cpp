/*
 * Draws concentric glowing strokes around or inside the outline of a layer's picture.
 * prepareForFrame loads the parameters into the members and limits them; drawSelf relies on those
 * values, works out how far the strokes reach and has mField flood a distance field that far. One
 * pass then reads both the picture and the field and paints the strokes. Lengths stay in layer
 * pixels up to the field and are scaled by the resolution ratio for the pass. When half-float
 * targets are lacking or a step fails, drawSelf returns false before drawing.
 */
#include "Render/Effects/DistanceField/NeonEffect.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectSizeLimit.h"
#include "Render/Effects/DistanceField/DistanceField.h"
#include "Render/Effects/DistanceField/JumpFlood.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_DistanceField_NeonStrokeFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<NeonEffect> NeonEffectHelper(NeonEffect::kMatchName);

// The effect's size: the layer's grown size for the frame, else its own; an inner pass its own.
Vec2T<float> EffectSize(const RenderEffect& effect) {
    RenderLayer* layer = RenderLayer::parentLayerOf(effect);
    // An inner pass skips the layer's grown size, which describes the layer and not the pass's own
    // target.
    if (layer != nullptr && !effect.isSubEffect()) {
        const LayerSizeExtendData& data = layer->layerSizeExtendData();
        // Both sides must be positive: a grown size of 400 by 0 counts as unset and falls through
        // to the effect's own size.
        if (data.size.x > 0 && data.size.y > 0) {
            return Vec2T<float>(static_cast<float>(data.size.x), static_cast<float>(data.size.y));
        }
    }
    return Vec2T<float>(static_cast<float>(effect.width(false)),
                        static_cast<float>(effect.height(false)));
}

}  // namespace

// Start Distance and Smooth are given no lower bound, while End Distance, Stroke Width and Glow
// Size are. Menu defaults count from 1 but the members from 0: the default choice 2 of Neon Type
// pairs with the initial 1 of mNeonType, which drawSelf treats as outer.
const ParameterTable<NeonEffect>& NeonEffect::Parameters() {
    using Row = ParameterTable<NeonEffect>::Row;
    // Colours left unset load as transparent black, not as the white the members start with.
    const ColorT<float> none(0.0f, 0.0f, 0.0f, 0.0f);
    static const ParameterTable<NeonEffect> table({
        Row::Menu(1, "Neon Type", &NeonEffect::mNeonType, 2, 2),
        Row::Integer(2, "Stroke Count", &NeonEffect::mStrokeCount, 3, 1, kMaxStrokeCount),
        Row::Number(3, "Start Distance", &NeonEffect::mStartDistance, 1.0),
        Row::Number(4, "End Distance", &NeonEffect::mEndDistance, 100.0, kMinEndDistance),
        Row::Number(5, "Stroke Width", &NeonEffect::mStrokeWidth, 10.0, 0.0),
        Row::Menu(6, "Direction", &NeonEffect::mDirection, 1, 3),
        Row::Percent(8, "Visibility", &NeonEffect::mVisibility, 100.0),
        Row::Integer(9, "Visibility Seed", &NeonEffect::mVisibilitySeed, 0),
        Row::Menu(12, "Color Type", &NeonEffect::mColorType, 1, 3),
        Row::Integer(13, "Color Count", &NeonEffect::mColorCount, 3, 1, kMaxColorCount),
        Row::Color(14, "Color 1", &NeonEffect::mColor1, none),
        Row::Color(15, "Color 2", &NeonEffect::mColor2, none),
        Row::Color(16, "Color 3", &NeonEffect::mColor3, none),
        Row::Color(17, "Color 4", &NeonEffect::mColor4, none),
        Row::Color(18, "Color 5", &NeonEffect::mColor5, none),
        Row::Color(19, "Color 6", &NeonEffect::mColor6, none),
        Row::Color(20, "Color 7", &NeonEffect::mColor7, none),
        Row::Color(21, "Color 8", &NeonEffect::mColor8, none),
        Row::Integer(22, "Random Seed", &NeonEffect::mRandomSeed, 0),
        Row::Number(25, "Glow Size", &NeonEffect::mGlowSize, 50.0, 0.0),
        Row::Percent(26, "Glow Opacity", &NeonEffect::mGlowOpacity, 30.0),
        Row::Percent(27, "Glow Random", &NeonEffect::mGlowRandom, 0.0),
        Row::Integer(28, "Glow Random Seed", &NeonEffect::mGlowRandomSeed, 0),
        Row::Number(30, "Smooth", &NeonEffect::mSmooth, 2.0),
        Row::Menu(31, "Composite", &NeonEffect::mComposite, 1, 2),
        Row::Menu(32, "Quality", &NeonEffect::mQuality, 4, 4),
    });
    return table;
}

NeonEffect::NeonEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_DistanceField_NeonStrokeFragment_glsl,
            EffectPassNaming::kB) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// The copy starts with no field, the header's initial parameter values and a cleared log flag, so
// it can report missing support once for itself.
NeonEffect::NeonEffect(const NeonEffect& other) : RenderEffect(other), mPass(other.mPass) {}

// Defaulted here because the header merely forward-declares DistanceField, and unique_ptr needs
// the complete type to delete it.
NeonEffect::~NeonEffect() = default;

int NeonEffect::calculateJFAIteration(int distance, int downsample) {
    return JumpFlood::CalculateJFAIteration(distance, downsample);
}

void NeonEffect::prepareForFrame(const TimeUnit& time) {
    // Loading comes first, as it replaces the members' limited values of the last frame with raw
    // ones.
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    // The field, the strokes and the glow are built from these sizes.
    mStartDistance = EffectHeldSize(mStartDistance, mSizeWarning, kMatchName, "Start Distance");
    mEndDistance = EffectHeldSize(mEndDistance, mSizeWarning, kMatchName, "End Distance");
    mStrokeWidth = EffectHeldSize(mStrokeWidth, mSizeWarning, kMatchName, "Stroke Width");
    mGlowSize = EffectHeldSize(mGlowSize, mSizeWarning, kMatchName, "Glow Size");
    mSmooth = EffectHeldSize(mSmooth, mSizeWarning, kMatchName, "Smooth");
    // Done after both distances are limited, so that the order holds for the final values: a start
    // of 150 with an end of 100 becomes 100, and the strokes fall together at the end distance.
    mStartDistance = std::min(mStartDistance, mEndDistance);
    if (!mField) mField = std::make_unique<DistanceField>(mParent);
    RenderPass::prepareForFrame(time);
}

bool NeonEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    // Tested before any field work. The flag belongs to this effect object and is not cleared by
    // unprepare, so the message appears once per object and not once per frame.
    if (!JumpFlood::Available(mParent)) {
        if (!mUnsupportedLogged) {
            ZELogError("%s needs half-float textures OpenGL ES 3 draws into; the layer passes",
                       kMatchName);
        }
        mUnsupportedLogged = true;
        return false;
    }
    // unprepare resets the field, so a draw that follows it without a new prepareForFrame has to
    // create one.
    if (!mField) mField = std::make_unique<DistanceField>(mParent);
    const Vec2T<float> size = EffectSize(*this);
    const int downsample = mQuality + 1;
    // The last stroke lies at End Distance, and its width and glow extend further, so the flood
    // has to cover their sum: the defaults give 100 + 10 + 50 = 160. Rounding up keeps a fraction
    // from shortening the reach (160.2 becomes 161), and the saturating cast avoids the undefined
    // behaviour of converting a float too large for an int.
    const int reach = SaturatingCast<int>(std::ceil(mEndDistance + mStrokeWidth + mGlowSize));
    const int iterations = calculateJFAIteration(reach, downsample);
    // The pass count follows the full reach, but the limit handed to the field is End Distance
    // alone. Size and lengths go in as layer pixels here, without the ratio applied below.
    if (!mField->draw(input, size, downsample, iterations,
                      mNeonType == 0 ? DistanceField::kInner : DistanceField::kOuter, mEndDistance,
                      mSmooth)) {
        return false;
    }
    const float ratio = mParent->resolutionRatio();
    // The cast to int drops the fraction to give whole pixels: a width of 375 at a ratio of 0.5 is
    // 187.5 and becomes 187.
    const float viewWidth = static_cast<float>(static_cast<int>(size.x * ratio));
    const float viewHeight = static_cast<float>(static_cast<int>(size.y * ratio));

    // The picture goes in as t1 and the field as t0, so swapping the names would make the program
    // read colours as distances. The field is bound after begin has returned a shader, and its
    // texture is valid because the draw above succeeded.
    GLShader* shader = mPass.begin(mParent, *input, true, false, "t1");
    if (shader == nullptr) return false;
    mPass.bindTexture("t0", mField->readTexture()->id, 1);
    const ColorT<float>* colors[kMaxColorCount] = {&mColor1, &mColor2, &mColor3, &mColor4,
                                                   &mColor5, &mColor6, &mColor7, &mColor8};
    // Eight colours of four floats each are sent regardless of mColorCount, which goes separately;
    // Color 2 occupies floats 4 to 7.
    float packed[kMaxColorCount * 4];
    for (int i = 0; i < kMaxColorCount; ++i) {
        packed[i * 4] = colors[i]->r;
        packed[i * 4 + 1] = colors[i]->g;
        packed[i * 4 + 2] = colors[i]->b;
        packed[i * 4 + 3] = colors[i]->a;
    }
    shader->setUniform4fv("strokeColors", packed, kMaxColorCount);
    shader->setUniform1i("strokeCount", mStrokeCount);
    shader->setUniform1i("colorCount", mColorCount);
    shader->setUniform1i("colorType", mColorType);
    shader->setUniform1i("visibleDirection", mDirection);
    // Seeds are divided in double and then narrowed, so 2500 becomes 0.25.
    shader->setUniform1f("visibleSeed", static_cast<float>(mVisibilitySeed / 10000.0));
    shader->setUniform1f("visibleValue", mVisibility);
    shader->setUniform1f("colorSeed", static_cast<float>(mRandomSeed / 10000.0));
    shader->setUniform1f("glowSeed", static_cast<float>(mGlowRandomSeed / 10000.0));
    // Each length of the strokes is multiplied by the same ratio as the view size, so they keep
    // their proportion to the picture at any resolution: an end distance of 100 at 0.5 is 50. A
    // new length uniform needs the same factor, whereas opacities and seeds must not get it.
    shader->setUniform1f("edgeStartDist", mStartDistance * ratio);
    shader->setUniform1f("edgeEndDist", mEndDistance * ratio);
    shader->setUniform1f("edgeSize", mStrokeWidth * ratio);
    shader->setUniform1f("glowSize", mGlowSize * ratio);
    shader->setUniform1f("glowAlpha", mGlowOpacity);
    // Values under one percent, negative ones included, become exactly 0; 0.005 gives 0 while 0.02
    // passes unchanged.
    shader->setUniform1f("glowRandom", mGlowRandom < 0.01f ? 0.0f : mGlowRandom);
    // Sent as a float because the uniform is set through the float call; OpenGL rejects a value
    // whose type does not match the uniform's.
    shader->setUniform1f("composite", static_cast<float>(mComposite));
    shader->setUniform2f("viewSize", viewWidth, viewHeight);
    mPass.draw();
    return true;
}

// The pass and the field are released before the base class cleans up; drawSelf and
// prepareForFrame create the field again on demand.
void NeonEffect::unprepare() {
    mPass.release();
    mField.reset();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
