// The colour change of a text animator, shared by the fill and the stroke colour properties: an
// animated colour, an opacity (percent) and hue, saturation and brightness offsets (degrees and
// percentage points). The five streams start disabled; the template readers enable the ones a
// template gives, and only enabled streams are evaluated.
#pragma once

#include <memory>
#include <string>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Text/Animators/BaseAnimation.h"

namespace Tolvane::Core {

class AnimateColor : public BaseAnimation {
public:
    void prepareForFrame(const TimeUnit& time) override;
    // The base colour moved by amount toward the animated colour and shifted by the hue,
    // saturation and brightness offsets; alpha moves toward the opacity. Clears the flag.
    ColorT<float> readValue(const ColorT<float>& base, float amount);

    // The hue, saturation and brightness shift of rgb (channels 0..1), the offsets already
    // weighted: hue in degrees, saturation and brightness in percentage points. Brightness and
    // saturation are kept in whole percent and the hue in whole degrees.
    static ColorT<float> ShiftHsb(const ColorT<float>& rgb, float hueOffset, float saturationOffset,
                                  float brightnessOffset);

    const std::shared_ptr<KeyframeStream>& colorStream() const { return mColorStream; }
    const std::shared_ptr<KeyframeStream>& opacityStream() const { return mOpacityStream; }
    const std::shared_ptr<KeyframeStream>& hueStream() const { return mHueStream; }
    const std::shared_ptr<KeyframeStream>& saturationStream() const { return mSaturationStream; }
    const std::shared_ptr<KeyframeStream>& brightnessStream() const { return mBrightnessStream; }

protected:
    // kind names the streams: "Fill" or "Stroke".
    AnimateColor(AnimationType type, const std::string& kind);
    AnimateColor(const AnimateColor& other);

private:
    std::shared_ptr<KeyframeStream> mColorStream;
    std::shared_ptr<KeyframeStream> mOpacityStream;
    std::shared_ptr<KeyframeStream> mHueStream;
    std::shared_ptr<KeyframeStream> mSaturationStream;
    std::shared_ptr<KeyframeStream> mBrightnessStream;
    ColorT<float> mColor{1, 1, 1, 1};
    float mOpacity = 1;
    float mHue = 0;
    float mSaturation = 0;
    float mBrightness = 0;
};

class AnimateFillColor : public AnimateColor {
public:
    AnimateFillColor() : AnimateColor(kFillColor, "Fill") {}
    AnimateFillColor(const AnimateFillColor& other) = default;
    std::shared_ptr<BaseAnimation> copy() const override {
        return std::make_shared<AnimateFillColor>(*this);
    }
};

class AnimateStrokeColor : public AnimateColor {
public:
    AnimateStrokeColor() : AnimateColor(kStrokeColor, "Stroke") {}
    AnimateStrokeColor(const AnimateStrokeColor& other) = default;
    std::shared_ptr<BaseAnimation> copy() const override {
        return std::make_shared<AnimateStrokeColor>(*this);
    }
};

}  // namespace Tolvane::Core
