// "ZE_Color_Studio": a colour grade of five sections, each switched on by a parameter of its
// own: basic correction (ColorCorrection), curves (ColorCurveEffect), levels (LevelsEffect), hue
// and saturation (ColorizeEffect) and colour wheels (ColorWheelEffect). The studio draws no pass
// of its own: every frame it fills the record of each section that is on and chains those
// sub-effects in that fixed order, each drawing into a pooled picture that the next one reads,
// the last into the studio's output. A basic correction whose values are neutral is left out.
//
// Level values the template does not give are neutral (0, 255, 1, 0, 255); the levels section
// never clips. Strength (basic correction) and Intensity (curves) start at 1 percent, as
// templates have them.
#pragma once

#include <memory>
#include <vector>

#include "Render/Effects/Color/ColorCorrection.h"
#include "Render/Effects/Color/ColorCurveEffect.h"
#include "Render/Effects/Color/ColorWheelEffect.h"
#include "Render/Effects/Color/ColorizeEffect.h"
#include "Render/Effects/Color/LevelsEffect.h"
#include "Render/Foundation/Properties/ParameterDescription.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class KeyframeStream;

class ColorStudio : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Color_Studio";

    // Rows of the studio's numbers and colours (the curve and wheel values are streams of their
    // own).
    static const std::vector<ParameterDescription>& Parameters();

    explicit ColorStudio(RenderLayer* layer);
    // Copies the streams; the copy makes its own sub-effects.
    ColorStudio(const ColorStudio& other);
    ~ColorStudio() override;

    // The sub-effects the current frame chains, in order.
    const std::vector<RenderEffect*>& activeEffects() const { return mActive; }

    // The sub-effects move with the studio.
    void setParent(RenderPassOwner* parent) override;
    void prepareForFrame(const TimeUnit& time) override;
    // False, nothing drawn, without an input or without a section on.
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    template <class Effect>
    Effect* subEffect(std::unique_ptr<Effect>& slot);
    void releaseSubEffects();

    std::shared_ptr<KeyframeStream> mCurveStream;
    std::shared_ptr<KeyframeStream> mWheelStream;

    std::unique_ptr<ColorCorrection> mCorrection;
    std::unique_ptr<ColorCurveEffect> mCurve;
    std::unique_ptr<LevelsEffect> mLevels;
    std::unique_ptr<ColorizeEffect> mColorize;
    std::unique_ptr<ColorWheelEffect> mWheel;

    ColorCorrection::Param mCorrectionParam;
    ColorCurveEffect::Param mCurveParam;
    LevelsEffect::Param mLevelsParam;
    ColorizeEffect::Param mColorizeParam;
    ColorWheelEffect::Param mWheelParam;

    std::vector<RenderEffect*> mActive;
};

}  // namespace Tolvane::Core
