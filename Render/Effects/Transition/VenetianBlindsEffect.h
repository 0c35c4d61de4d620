// "ADBE Venetian Blinds": the layer hides behind parallel blinds of a width and direction that
// close as the completion grows; the stripes are anchored on the layer's middle line across
// them. Feather is carried and animatable but the edges stay hard. A width of 0 or less has no
// stripes to draw: the input passes on, with one log line. One pass. Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GLShader;

class VenetianBlindsEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ADBE Venetian Blinds";
    static const ParameterTable<VenetianBlindsEffect>& Parameters();

    explicit VenetianBlindsEffect(RenderLayer* layer);
    VenetianBlindsEffect(const VenetianBlindsEffect& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    float mCompletion = 0.0f;
    float mDirection = 0.0f;
    float mWidth = 0.0f;
    float mFeather = 0.0f;
    EffectPass mPass;
    EffectWarning mWidthWarning;
};

// Sets the start point and the corner pair of the blinds for the angle and the draw size.
void CalculateCorner(GLShader& shader, float degrees, const Vec2i& size, const char* startName,
                     const char* cornerName);

}  // namespace Tolvane::Core
