// "ZE_Pixel_Screen": the picture as on a cathode-ray tube. It is resampled into ScanlineScale
// lines (shifted half a line on alternate frames: Interlacing Speed 1 freezes the shift, 2
// alternates it every second frame, any other value every frame), multiplied by per-colour
// scanline and shadow-mask patterns (Pixel Scale mask cells per output pixel), brightened and
// washed out, darkened towards the corners and bent by a barrel curvature. The result is opaque.
//
// The pattern follows the layer's size in template pixels, not the render resolution: the
// "viewSize" the program gets is the extended layer size unconverted.
//
// Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class PixelScreenEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Pixel_Screen";
    enum Parameter {
        kInterlacingSpeed,
        kPixelScale,
        kScanlineScale,
        kColorWashout,
        kVignette,
        kCurvature,
    };
    static const ParameterTable<PixelScreenEffect>& Parameters();

    explicit PixelScreenEffect(RenderLayer* layer);
    PixelScreenEffect(const PixelScreenEffect& other);
    ~PixelScreenEffect() override;

    // Registers the program under the match name and "_ShadowMask".
    void buildShader();

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

    // The frame number whose parity shifts the lines.
    int interlaceFrame() const { return mInterlaceFrame; }

private:
    EffectPass mPass;
    int mInterlaceFrame = 0;

    // The parameters of the frame.
    int32_t mInterlacingSpeed = 16;
    float mPixelScale = 0.16f;
    float mScanlineScale = 60.0f;
    float mColorWashout = 1.0f;
    float mVignette = 1.0f;
    float mCurvature = 1.0f;
};

}  // namespace Tolvane::Core
