// "CC Radial ScaleWipe": a circle grows from a centre point and wipes the layer inside it, while
// a ring just outside shows the picture squeezed outward; in reverse the picture survives only
// inside a shrinking circle. The full circle reaches the layer's farthest corner, so completion
// 1 (forward) or 0 (reverse) covers the whole layer wherever the centre lies. One pass. Drawing
// thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class CCRadialScaleWipe : public RenderEffect {
public:
    static constexpr const char* kMatchName = "CC Radial ScaleWipe";
    static const ParameterTable<CCRadialScaleWipe>& Parameters();

    // The distance from the centre to the farthest corner of a w x h draw.
    static float MaxRadius(const Vec2T<float>& centre, float width, float height);

    explicit CCRadialScaleWipe(RenderLayer* layer);
    CCRadialScaleWipe(const CCRadialScaleWipe& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    Vec2T<float> mCenter;
    float mCompletion = 0.0f;
    bool mReverse = false;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
