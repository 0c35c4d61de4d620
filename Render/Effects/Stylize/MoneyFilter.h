// "ZE_Money_Filter": a banknote engraving. Each pixel's colour is posterised in HSV (saturation
// and value to steps of 1/6) and reduced to a luminance; the darker it is, the more of six
// families of fine wavy lines (kLevels) are drawn over the pixel, later families over earlier
// ones. The lines take the wave colour or, with Use Layer Color, the pixel's own colour made
// opaque; between them lies white or, with Transparent Background, nothing. Threshold 0 draws no
// line. Wave Width and Wave Height are layer pixels, converted by the resolution ratio; Center
// is applied unconverted. A Wave Width of 0 would divide by zero: the input passes, with one log
// line.
//
// Drawing thread only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class MoneyFilter : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Money_Filter";
    enum Parameter {
        kWaveWidth,
        kWaveHeight,
        kThreshold,
        kWaveColor,
        kUseLayerColor,
        kCenter,
        kTransparentBackground,
    };
    // One family of lines: its angle, the luminance level above which (at Threshold 100) it is
    // not drawn, how far its lines are mixed towards the background, and their thickness.
    struct Level {
        float angleDegrees;
        float luminance;
        float strength;
        float thickness;
    };
    static constexpr int kLevelCount = 6;
    static const Level kLevels[kLevelCount];
    static const ParameterTable<MoneyFilter>& Parameters();
    // The fragment program, assembled from the levels.
    static const std::string& fragmentSource();

    explicit MoneyFilter(RenderLayer* layer);
    MoneyFilter(const MoneyFilter& other);
    ~MoneyFilter() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    EffectPass mPass;
    EffectValueLog mWidthLog;

    // The parameters of the frame.
    float mWaveWidth = 50.0f;
    float mWaveHeight = 10.0f;
    float mThreshold = 1.0f;
    ColorT<float> mWaveColor;
    bool mUseLayerColor = false;
    Vec2T<float> mCenter;
    bool mTransparentBackground = false;
};

}  // namespace Tolvane::Core
