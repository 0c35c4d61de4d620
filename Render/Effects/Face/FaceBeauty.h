// "ZE_Face_Beauty": smooths skin and evens its colour. A chain of passes on the layer's picture:
//   1. complexion (when its intensity is not 0): levels, the gray curve and the colour table
//      (BeautyTables.h), mixed with the picture by the complexion intensity;
//   2. a bilateral blur (window 10) of that picture;
//   3. a high-pass picture: 2 x (picture - blur)^2 x 24;
//   4. a bilateral blur (window 5) of the high-pass picture;
//   5. the blend: the picture moves towards its blur where the hue is skin-like, the picture is
//      not dark and the high-pass detail is small, by the adjust intensity.
// With only the complexion intensity set, step 1 alone draws the result. Both intensities are
// percents held to 0..100; both 0 leave the layer's picture as it is (false).
//
// The camera-template settings set the intensities; no keyframes. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class BilateralBlurEffect;

class FaceBeauty : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Face_Beauty";
    static constexpr uint32_t kMaxIntensity = 100;
    static constexpr float kFirstBlurScale = 10.0f;
    static constexpr float kSecondBlurScale = 5.0f;
    static constexpr float kHighPassIntensity = 24.0f;

    explicit FaceBeauty(RenderLayer* layer);
    FaceBeauty(const FaceBeauty& other);
    ~FaceBeauty() override;

    void setComplexionIntensity(uint32_t intensity);
    void setAdjustIntensity(uint32_t intensity);

    bool hasAnimation() override { return false; }
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    bool drawComplexion(const GLTexture& input);
    void releasePasses();

    uint32_t mComplexion = 50;
    uint32_t mAdjust = 50;
    std::unique_ptr<BilateralBlurEffect> mFirstBlur;
    std::unique_ptr<BilateralBlurEffect> mSecondBlur;
    GLTexture mGrayCurve;
    GLTexture mColourTable;
    EffectPass mComplexionPass;
    EffectPass mHighPass;
    EffectPass mAdjustPass;
};

}  // namespace Tolvane::Core
