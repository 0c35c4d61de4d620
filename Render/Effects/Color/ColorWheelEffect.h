// "ZE_Color_Wheel": lift, gamma and gain wheels. Each wheel (an angle in radians and an amount
// 0..1 in the Color Wheels value) gives a tint (GetHueColor of Theta(angle)); the tint relative
// to its own luma (0.2126, 0.7152, 0.0722) plus the wheel's offset (percent) makes the pass's
// three vectors: lift = tint - Y + offset, gain = tint - Y + 1 + offset, inverse gamma =
// 1 / max(tint - Y + 1 + offset, 0.001). Per pixel c = saturate(max(|c|, eps)^invgamma), out =
// gain c + lift (1 - c); alpha passes through.
//
// The colour studio drives a private instance through setParam.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/ColorWheelProperty.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class KeyframeStream;

class ColorWheelEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_Color_Wheel";
    // The least inverse-gamma denominator: the exponent stays at most 1000.
    static constexpr float kMinGammaTerm = 0.001f;

    struct Param {
        // Percent, as the streams hold them.
        float liftOffset = 0.0f;
        float gammaOffset = 0.0f;
        float gainOffset = 0.0f;
        ColorWheelProperty::ColorWheelData wheels;
    };

    enum Parameter { kLiftOffset, kGammaOffset, kGainOffset };
    static const ParameterTable<ColorWheelEffect>& Parameters();

    explicit ColorWheelEffect(RenderLayer* layer);
    ColorWheelEffect(const ColorWheelEffect& other);

    void setParam(const Param& param);

    // An angle in (-pi, pi] on the hue scale 0..6: 3 - 3 angle / pi.
    static float Theta(float angle);
    // The wheel colour of hue h (0..6; 0 red, 2 green, 4 blue) at amount s (clamped to 0..1):
    // white mixed toward the pure hue. Alpha stays what colour held.
    static void GetHueColor(float hue, float amount, ColorT<float>& colour);
    static Vec3T<float> ColorToLift(const ColorT<float>& c, float offset);
    static Vec3T<float> ColorToGain(const ColorT<float>& c, float offset);
    static Vec3T<float> ColorToInverseGamma(const ColorT<float>& c, float offset);

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    std::shared_ptr<KeyframeStream> mWheelStream;
    ColorT<float> mLiftColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorT<float> mGammaColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorT<float> mGainColor{1.0f, 1.0f, 1.0f, 1.0f};
    // Factors (percent / 100).
    float mLiftOffset = 0.0f;
    float mGammaOffset = 0.0f;
    float mGainOffset = 0.0f;
};

// A picture of a colour wheel: white at the centre, the pure hues at the rim (red at the top),
// transparent outside the radius; bytes alpha, red, green, blue per pixel, rows top first.
class ColorWheelImage {
public:
    // A square picture: width and height are the same.
    ColorWheelImage(int width, int height, int radius);

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    const std::vector<uint8_t>& pixels() const { return mPixels; }

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mPixels;
};

}  // namespace Tolvane::Core
