// "ZE_Vignette": blends the layer toward a solid colour as the distance from a centre grows,
// smoothly between Start and End (hundredths of a texture unit; the two are taken in order, and
// equal ones get a hair-thin edge). The centre is "CenterPercent" (fractions of the layer) or,
// while that is exactly (0, 0), "Center" in layer pixels; it keeps its place on the content of a
// layer an earlier effect grew. Transparent parts become coloured where the vignette reaches.
// Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class VignetteEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Vignette";
    // The narrowest edge between Start and End, in texture units.
    static constexpr float kMinEdge = 1e-4f;
    enum Parameter { kCenter, kColor, kStart, kEnd, kCenterPercent };
    static const ParameterTable<VignetteEffect>& Parameters();

    explicit VignetteEffect(RenderLayer* layer);
    VignetteEffect(const VignetteEffect& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    Vec2T<float> mCenter;
    ColorT<float> mColor = ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    float mStart = 30.0f;
    float mEnd = 75.0f;
    Vec2T<float> mCenterPercent;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
