/*
 * Evaluates a colour, an opacity and three HSB offsets from keyframe streams and applies them to a
 * base colour. prepareForFrame caches the values of the enabled streams and raises the changed
 * flag when one moved. readValue then blends the base toward the cached colour, passes the result
 * through ShiftHsb when some offset is non-zero, and sets alpha last. It evaluates no stream
 * itself, so the frame has to be prepared first.
 */
#include "Render/Text/Animators/AnimateColor.h"

#include <algorithm>
#include <cmath>

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

namespace {

// The stream is registered with the owner even while disabled, so it appears in streams(); kind
// "Fill" with what "Color" gives the match name "ADBE Text Fill Color".
std::shared_ptr<KeyframeStream> disabledStream(BaseAnimation& owner, const std::string& kind,
                                               const char* what, int valueType) {
    auto stream =
        owner.addKeyframeStream("ADBE Text " + kind + " " + what, kind + " " + what, valueType);
    stream->setEnable(false);
    return stream;
}

// t is not clamped: 0 gives a, 1 gives b, and values outside 0..1 extrapolate.
float mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }

// A percentage clamped to 0..100 and truncated to whole percent; not a number counts as 0.
int wholePercent(float value) {
    // std::clamp lets a NaN through, and converting NaN to int is undefined behaviour.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, 0.0f, 100.0f));
}

}  // namespace

AnimateColor::AnimateColor(AnimationType type, const std::string& kind) : BaseAnimation(type) {
    mColorStream = disabledStream(*this, kind, "Color", PropertyValue::kColor);
    mOpacityStream = disabledStream(*this, kind, "Opacity", PropertyValue::kNumber);
    mOpacityStream->setDefaultValue(PropertyValue(100.0, PropertyValue::kNumber));
    mHueStream = disabledStream(*this, kind, "Hue", PropertyValue::kNumber);
    mSaturationStream = disabledStream(*this, kind, "Saturation", PropertyValue::kNumber);
    mBrightnessStream = disabledStream(*this, kind, "Brightness", PropertyValue::kNumber);
}

// The base copies the type only, so each stream is appended afresh; members initialise in
// declaration order, which keeps streams() in the order of the other constructor.
AnimateColor::AnimateColor(const AnimateColor& other)
    : BaseAnimation(other),
      mColorStream(addKeyframeStreamByCopy(other.mColorStream)),
      mOpacityStream(addKeyframeStreamByCopy(other.mOpacityStream)),
      mHueStream(addKeyframeStreamByCopy(other.mHueStream)),
      mSaturationStream(addKeyframeStreamByCopy(other.mSaturationStream)),
      mBrightnessStream(addKeyframeStreamByCopy(other.mBrightnessStream)) {}

void AnimateColor::prepareForFrame(const TimeUnit& time) {
    const int64_t ms = time.millSeconds();
    // The flag is raised here but never lowered, so a change nobody has read yet survives a later
    // frame without movement.
    bool moved = false;
    if (mColorStream->enabled())
        moved |= KeyframeStream::LoadValueForTime(mColorStream, ms, mColor);
    if (mOpacityStream->enabled())
        moved |= KeyframeStream::LoadValueForTime(mOpacityStream, ms, mOpacity, true);
    if (mHueStream->enabled())
        moved |= KeyframeStream::LoadValueForTime(mHueStream, ms, mHue, false);
    if (mSaturationStream->enabled())
        moved |= KeyframeStream::LoadValueForTime(mSaturationStream, ms, mSaturation, false);
    if (mBrightnessStream->enabled())
        moved |= KeyframeStream::LoadValueForTime(mBrightnessStream, ms, mBrightness, false);
    if (moved) mChanged = true;
}

ColorT<float> AnimateColor::readValue(const ColorT<float>& base, float amount) {
    mChanged = false;
    ColorT<float> result = base;
    if (mColorStream->enabled()) {
        result.r = mix(base.r, mColor.r, amount);
        result.g = mix(base.g, mColor.g, amount);
        result.b = mix(base.b, mColor.b, amount);
    }
    // The shift works on the blended colour and weights the offsets: hue 90 at amount 0.5 turns by
    // 45 degrees.
    if (mHue != 0.0f || mSaturation != 0.0f || mBrightness != 0.0f) {
        result = ShiftHsb(result, mHue * amount, mSaturation * amount, mBrightness * amount);
    }
    // The animated colour's own alpha is never used: alpha follows the opacity stream.
    result.a = base.a == mOpacity ? base.a : mix(base.a, mOpacity, amount);
    return result;
}

ColorT<float> AnimateColor::ShiftHsb(const ColorT<float>& rgb, float hueOffset,
                                     float saturationOffset, float brightnessOffset) {
    const float r = rgb.r;
    const float g = rgb.g;
    const float b = rgb.b;
    const float high = std::max({r, g, b});
    const float low = std::min({r, g, b});
    float hue = 0.0f;
    float saturation = 0.0f;
    float brightness = 0.0f;
    // Black would divide by zero below, so its hue, saturation and brightness stay 0.
    if (high != 0.0f) {
        const float d = high - low;
        // Greys have no spread to divide by and keep hue 0.
        if (d != 0.0f) {
            if (high == r)
                hue = 60.0f * ((g - b) / d);
            else if (high == g)
                hue = 60.0f * ((b - r) / d + 2.0f);
            else
                hue = 60.0f * ((r - g) / d + 4.0f);
            // With red highest and blue above green the angle is negative: (1, 0, 0.5) gives -30,
            // stored as 330.
            if (hue < 0.0f) hue += 360.0f;
        }
        saturation = d / high * 100.0f;
        brightness = high * 100.0f;
    }
    float shifted = std::fmod(hue + hueOffset, 360.0f);
    // fmod keeps the sign of its dividend: 30 - 90 gives -60, which becomes 300.
    if (shifted < 0.0f) shifted += 360.0f;
    // A tiny negative remainder plus 360 rounds to 360 itself, which lies in no sector of the
    // conversion below: the hue wraps to 0 (and a value that is not a number counts as 0).
    int h = std::isfinite(shifted) ? static_cast<int>(shifted) : 0;
    if (h >= 360 || h < 0) h = 0;
    const int v100 = wholePercent(brightness + brightnessOffset);
    const int s = wholePercent(saturation + saturationOffset);
    const float v = static_cast<float>(v100) * 2.55f;
    const float f = static_cast<float>(h % 60) / 60.0f;
    const float p = v * static_cast<float>(100 - s) / 100.0f;
    const float q = v - (v - p) * f;
    const float u = p + (v - p) * f;
    float out[3];
    // For example, (1, 0.5, 0) has hue 30; an offset of 60 gives h 90, sector 1, f 0.5, v about
    // 255, p 0 and q about 127.5, hence (0.5, 1, 0).
    switch (h / 60) {
        case 0:
            out[0] = v, out[1] = u, out[2] = p;
            break;
        case 1:
            out[0] = q, out[1] = v, out[2] = p;
            break;
        case 2:
            out[0] = p, out[1] = v, out[2] = u;
            break;
        case 3:
            out[0] = p, out[1] = q, out[2] = v;
            break;
        case 4:
            out[0] = u, out[1] = p, out[2] = v;
            break;
        default:
            out[0] = v, out[1] = p, out[2] = q;
            break;
    }
    return ColorT<float>(out[0] / 255.0f, out[1] / 255.0f, out[2] / 255.0f, rgb.a);
}

}  // namespace Tolvane::Core
