// "ADBE Linear Wipe": a straight edge travels across the layer in the direction of a compass
// angle (0 upward, 90 to the right); the pixels it has passed become transparent, with an
// optional smooth band (the emergence, in pixels) behind the edge. Only alpha changes. One pass.
// Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class AdobeLinearWipe : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ADBE Linear Wipe";
    static const ParameterTable<AdobeLinearWipe>& Parameters();

    explicit AdobeLinearWipe(RenderLayer* layer);
    AdobeLinearWipe(const AdobeLinearWipe& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    float mCompletion = 0.0f;
    float mAngle = 90.0f;
    float mEmergence = 0.0f;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
