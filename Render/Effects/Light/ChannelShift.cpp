/*
 * Turns the keyed shift, scale and push values into one affine per colour channel and draws the
 * layer with them in a single shader pass. prepareForFrame loads the values for the frame's time;
 * drawSelf then builds the transforms for the current working size and passes them on as uniforms,
 * so a draw uses whatever was loaded last. The transforms stay in mTransforms until
 * composeTransform runs again. The pass's program is registered in the constructor, and unprepare
 * releases the pass.
 */
#include "Render/Effects/Light/ChannelShift.h"

#include <cmath>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Light_ChannelShiftFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<ChannelShift> ChannelShiftHelper(ChannelShift::kMatchName);

// The multiple of the shift each channel (red, green, blue) takes, by Channel Order 1 to 6; any
// other order moves all three alike.
constexpr int kOrderMultipliers[6][3] = {{-1, 0, 1}, {-1, 1, 0}, {0, -1, 1},
                                         {1, -1, 0}, {0, 1, -1}, {1, 0, -1}};

}  // namespace

// The rows stand in the order of the Parameter enum, whose values index the streams; the row
// numbers have gaps and cannot serve for that. Two rows share each channel label, the first for
// the scale and the second for the push.
const ParameterTable<ChannelShift>& ChannelShift::Parameters() {
    using Row = ParameterTable<ChannelShift>::Row;
    static const ParameterTable<ChannelShift> table({
        Row::Integer(1, "Channel Order", &ChannelShift::mChannelOrder, 1),
        Row::Number(2, "Shift Angle", &ChannelShift::mShiftAngle, 0.0),
        Row::Number(3, "Shift Distance", &ChannelShift::mShiftDistance, 0.0),
        Row::Percent(5, "R Channel", &ChannelShift::mRedScale, 100.0),
        Row::Percent(6, "G Channel", &ChannelShift::mGreenScale, 100.0),
        Row::Percent(7, "B Channel", &ChannelShift::mBlueScale, 100.0),
        Row::Percent(10, "R Channel", &ChannelShift::mRedPush, 0.0),
        Row::Percent(11, "G Channel", &ChannelShift::mGreenPush, 0.0),
        Row::Percent(12, "B Channel", &ChannelShift::mBluePush, 0.0),
    });
    return table;
}

ChannelShift::ChannelShift(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Light_ChannelShiftFragment_glsl, EffectPassNaming::kB) {
    Parameters().create(*mStreamGroup, mParameters);
    // Order is a choice, not a quantity: blending keys 1 and 5 would pass through 3, an unrelated
    // arrangement.
    if (const auto& order = mParameters.stream(kChannelOrder)) order->setHoldOnly(true);
    mPass.registerProgram(layer);
}

ChannelShift::ChannelShift(const ChannelShift& other)
    : RenderEffect(other),
      mChannelOrder(other.mChannelOrder),
      mShiftAngle(other.mShiftAngle),
      mShiftDistance(other.mShiftDistance),
      mRedScale(other.mRedScale),
      mGreenScale(other.mGreenScale),
      mBlueScale(other.mBlueScale),
      mRedPush(other.mRedPush),
      mGreenPush(other.mGreenPush),
      mBluePush(other.mBluePush),
      mPass(other.mPass) {}

void ChannelShift::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

void ChannelShift::composeTransform(const Vec2i& size) {
    // Guards the table index below; with any other order the multiplier is 1 for all three
    // channels.
    const bool known = mChannelOrder >= 1 && mChannelOrder <= 6;
    const float distance =
        mParent != nullptr ? mShiftDistance * mParent->resolutionRatio() : mShiftDistance;
    const float theta = mShiftAngle * kDegreesToRadians;
    const float scales[3] = {mRedScale, mGreenScale, mBlueScale};
    const float w = static_cast<float>(size.x);
    const float h = static_cast<float>(size.y);
    for (int k = 0; k < 3; ++k) {
        const float m = known ? static_cast<float>(kOrderMultipliers[mChannelOrder - 1][k]) : 1.0f;
        // With order 1, angle 0 and distance 10, sx is -10 for red, 0 for green and +10 for blue.
        const float sx = m * distance * std::cos(theta);
        const float sy = m * distance * std::sin(theta);
        // A scale of 0 reads one point instead of dividing by zero.
        const float inverse = scales[k] != 0.0f ? 1.0f / scales[k] : 0.0f;
        // Maps an output pixel to the place to read, hence the inverse scale: the centre is moved
        // to the origin, scaled, then put back with the shift added. At width 100, scale 2 and no
        // shift, x = 100 reads 0.5 * 50 + 50 = 75, so the channel looks twice as large.
        AffineT<float> t(inverse, 0.0f, w * 0.5f + sx, 0.0f, inverse, h * 0.5f - sy);
        t.premultiply(AffineT<float>(1.0f, 0.0f, -w * 0.5f, 0.0f, 1.0f, -h * 0.5f));
        mTransforms[k] = t;
    }
}

bool ChannelShift::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    const Vec2i size = EffectScaledWorkingSize(*this);
    if (size.x <= 0 || size.y <= 0) return false;
    composeTransform(size);
    GLShader* shader = mPass.begin(mParent, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    shader->setUniform3f("channelOpacity", mRedPush, mGreenPush, mBluePush);
    shader->setUniform2f("viewSize", static_cast<float>(size.x), static_cast<float>(size.y));
    static const char* const kNames[3] = {"rTransform", "gTransform", "bTransform"};
    for (int k = 0; k < 3; ++k) {
        const AffineT<float>& t = mTransforms[k];
        // The linear part goes first, with c ahead of b, then the translation; the shader receives
        // a plain float array, so this order is part of the contract with it.
        const float values[6] = {t.a, t.c, t.b, t.d, t.tx, t.ty};
        shader->setUniform1fv(kNames[k], values, 6);
    }
    mPass.draw();
    return true;
}

void ChannelShift::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
