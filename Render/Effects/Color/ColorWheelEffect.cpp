/*
 * Turns three colour wheels into the vectors a single shader pass needs. prepareForFrame reads the
 * wheel value and the offsets at the frame's time and stores tints and factors in members;
 * setUniforms derives the lift, gain and inverse gamma vectors from them, so it must come after.
 * setParam feeds the same path by turning the streams into constants. ColorWheelImage is separate
 * from the pass and paints a wheel on the CPU with the same hue function.
 */
#include "Render/Effects/Color/ColorWheelEffect.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Color/ArbitraryStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

// Declared outside the namespace, because the array is linked under its global name.
extern const char Render_Effects_Color_ColorWheelFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<ColorWheelEffect> ColorWheelEffectHelper(ColorWheelEffect::kMatchName);

const char kWheelKey[] = "ZE_Color_Wheel-0001";
// Pi in single precision, as the wheel's angles are given.
constexpr float kPi = 3.14159265f;
// A side of a wheel picture, at most: its pixels are allocated at once.
constexpr int kMaxWheelImageSide = 4096;

// The weights add up to 1, so a grey has its own level as luma and tint minus luma is zero for it.
double luma(const ColorT<float>& c) {
    return 0.2126 * static_cast<double>(c.r) + 0.7152 * static_cast<double>(c.g) +
           0.0722 * static_cast<double>(c.b);
}

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

}  // namespace

const ParameterTable<ColorWheelEffect>& ColorWheelEffect::Parameters() {
    using Row = ParameterTable<ColorWheelEffect>::Row;
    // The row order must match enum Parameter, whose values setParam uses as row indices.
    static const ParameterTable<ColorWheelEffect> table({
        Row::Percent(2, "Lift Offset", &ColorWheelEffect::mLiftOffset, 0.0),
        Row::Percent(3, "Gamma Offset", &ColorWheelEffect::mGammaOffset, 0.0),
        Row::Percent(4, "Gain Offset", &ColorWheelEffect::mGainOffset, 0.0),
    });
    return table;
}

ColorWheelEffect::ColorWheelEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName, Render_Effects_Color_ColorWheelFragment_glsl,
                                  EffectPassNaming::kB),
                       "map") {
    mWheelStream =
        AddArbitraryStream(*mStreamGroup, kWheelKey, "Color Wheels", ColorWheelProperty());
    Parameters().create(*mStreamGroup, mParameters);
}

ColorWheelEffect::ColorWheelEffect(const ColorWheelEffect& other) : SinglePassEffect(other) {
    // The copy needs a stream in its own group; its tints start white and are worked out again by
    // prepareForFrame.
    if (other.mWheelStream)
        mWheelStream = mStreamGroup->addKeyframeStreamByCopy(other.mWheelStream);
}

void ColorWheelEffect::setParam(const Param& param) {
    if (mWheelStream) {
        // Keyframes are removed first so that the default value set next is what holds at every
        // time.
        mWheelStream->clearKeyframes();
        mWheelStream->setDefaultValue(ColorWheelProperty(param.wheels));
    }
    const float offsets[] = {param.liftOffset, param.gammaOffset, param.gainOffset};
    const Parameter rows[] = {kLiftOffset, kGammaOffset, kGainOffset};
    for (size_t i = 0; i < 3; ++i) {
        // The offsets go in as percent, unscaled, because the streams hold percent and the table's
        // rows turn them into factors on loading.
        mParameters.setConstant(
            rows[i], PropertyValue(static_cast<double>(offsets[i]), PropertyValue::kNumber));
    }
}

// Reverses the direction and moves zero to the middle: angle 0 gives 3, pi gives 0 and -pi / 2
// gives 4.5.
float ColorWheelEffect::Theta(float angle) {
    return static_cast<float>(3.0 - 3.0 * static_cast<double>(angle) / static_cast<double>(kPi));
}

void ColorWheelEffect::GetHueColor(float hue, float amount, ColorT<float>& colour) {
    static const ColorT<float> kWhite(1.0f, 1.0f, 1.0f, 1.0f);
    // Each channel is a clamped triangle wave of period 6: full within 1 of its peak, then falling
    // to 0 at a distance of 2. Adding 4 or 2 moves the peak to hue 2 for green and 4 for blue. Hue
    // 1 at amount 0.5 gives r = 1, g = 1, b = 0 before mixing and (1, 1, 0.5) after. The hue must
    // not be negative, since fmod keeps the sign.
    const float r = clamp01(std::fabs(std::fmod(hue, 6.0f) - 3.0f) - 1.0f);
    const float g = clamp01(std::fabs(std::fmod(hue + 4.0f, 6.0f) - 3.0f) - 1.0f);
    const float b = clamp01(std::fabs(std::fmod(hue + 2.0f, 6.0f) - 3.0f) - 1.0f);
    const float s = clamp01(amount);
    colour.r = (1.0f - s) * kWhite.r + s * r;
    colour.g = (1.0f - s) * kWhite.g + s * g;
    colour.b = (1.0f - s) * kWhite.b + s * b;
    // Alpha is read as well as written, so the caller must set it beforehand: 1 stays 1, while 0
    // at s = 0.25 becomes 0.75.
    colour.a = (1.0f - s) * kWhite.a + s * colour.a;
}

// Taking the luma away leaves only the colour cast, so white yields the bare offset. Pure red with
// offset 0 gives about (0.787, -0.213, -0.213).
Vec3T<float> ColorWheelEffect::ColorToLift(const ColorT<float>& c, float offset) {
    const float y = static_cast<float>(luma(c));
    return Vec3T<float>(c.r - y + offset, c.g - y + offset, c.b - y + offset);
}

Vec3T<float> ColorWheelEffect::ColorToGain(const ColorT<float>& c, float offset) {
    const float y = static_cast<float>(luma(c));
    // The neutral multiplier: a white tint with offset 0 gives a gain of 1 in each channel.
    const float lift = 1.0f + offset;
    return Vec3T<float>(c.r - y + lift, c.g - y + lift, c.b - y + lift);
}

Vec3T<float> ColorWheelEffect::ColorToInverseGamma(const ColorT<float>& c, float offset) {
    const Vec3T<float> gain = ColorToGain(c, offset);
    // The floor prevents division by zero or a negative exponent: white with an offset of -1 has
    // gain 0 and yields 1000. Pure red with offset 0 gives about (0.56, 1.27, 1.27).
    return Vec3T<float>(1.0f / std::max(gain.x, kMinGammaTerm),
                        1.0f / std::max(gain.y, kMinGammaTerm),
                        1.0f / std::max(gain.z, kMinGammaTerm));
}

void ColorWheelEffect::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    std::shared_ptr<const ColorWheelProperty> wheel =
        ArbitraryValueAt<ColorWheelProperty>(mWheelStream, ms);
    // Without a wheel value the colours and offsets of the last frame stay.
    if (wheel) {
        // Pairs of angle and amount, in the order lift, gamma, gain.
        const auto& w = wheel->value().values;
        GetHueColor(Theta(w[0]), w[1], mLiftColor);
        GetHueColor(Theta(w[2]), w[3], mGammaColor);
        GetHueColor(Theta(w[4]), w[5], mGainColor);
        Parameters().load(mParameters, ms, *this);
    }
    RenderEffect::prepareForFrame(time);
}

void ColorWheelEffect::setUniforms(GLShader& program, const GLTexture&) {
    // White tints and zero offsets give lift 0, gain 1 and inverse gamma 1, which is the neutral
    // setting.
    program.setUniform3f("m_liftAdjust", ColorToLift(mLiftColor, mLiftOffset));
    program.setUniform3f("m_gainAdjust", ColorToGain(mGainColor, mGainOffset));
    program.setUniform3f("m_invGammaAdjust", ColorToInverseGamma(mGammaColor, mGammaOffset));
}

ColorWheelImage::ColorWheelImage(int width, int height, int radius) {
    if (width <= 0 || height <= 0 || width > kMaxWheelImageSide || height > kMaxWheelImageSide) {
        ZELogError("Colour wheel picture of %d x %d refused (sides 1 to %d)", width, height,
                   kMaxWheelImageSide);
        // A refused picture keeps width and height 0 and has no pixels.
        return;
    }
    mWidth = width;
    mHeight = height;
    // Zero bytes are transparent black, which is what pixels skipped by the rim test keep.
    mPixels.assign(static_cast<size_t>(width) * height * 4, 0);
    const double rim = radius + 0.5;
    ColorT<float> colour(1.0f, 1.0f, 1.0f, 1.0f);
    auto byte = [](float v) {
        // Rounded and clamped before narrowing, so a value slightly out of range cannot wrap
        // round: 0.5 becomes 128.
        const long value = std::lround(static_cast<double>(v) * 255.0);
        return static_cast<uint8_t>(std::min<long>(std::max<long>(value, 0), 255));
    };
    for (int i = 0; i < width; ++i) {
        for (int k = 0; k < height; ++k) {
            const double dy = i - width * 0.5;
            const double dx = k - height * 0.5;
            const double d = std::sqrt(dy * dy + dx * dx);
            if (d >= rim) continue;
            const float angle =
                std::atan2(static_cast<float>(-dy), static_cast<float>(dx)) + 1.5707963f;
            // The quarter turn added above puts red at the top: there the angle is pi and the hue
            // 6, which wraps to 0. To the right it is 4.5 and at the bottom 3. The hue runs from
            // about 1.5 to 7.5, so it stays positive for GetHueColor.
            const double hue = static_cast<double>(angle) * 3.0 / static_cast<double>(kPi) + 3.0;
            ColorWheelEffect::GetHueColor(static_cast<float>(hue), static_cast<float>(d / rim),
                                          colour);
            uint8_t* p = &mPixels[(static_cast<size_t>(i) * width + k) * 4];
            p[0] = byte(colour.a);
            p[1] = byte(colour.r);
            p[2] = byte(colour.g);
            p[3] = byte(colour.b);
        }
    }
}

}  // namespace Tolvane::Core
