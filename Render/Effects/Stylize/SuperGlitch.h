// "ZE_Super_Glitch": an animated digital glitch in one pass. Glitch Type 1 shifts two random
// horizontal slices sideways and displaces one colour channel, with a new random state 36 times
// per unit of effect time; 2 bends the rows along a sine in bands a few pixels high with a
// red/blue split. The effect time is the layer's time times Speed, so the effect moves without
// keyframes. Each type has its program, registered under "ZE_Super_Glitch_<type>"; any other
// type has none: the input passes, with one log line.
//
// Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class SuperGlitch : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Super_Glitch";
    enum Parameter { kGlitchType, kSpeed };
    enum GlitchType { kSlices = 1, kWaves = 2 };
    static const ParameterTable<SuperGlitch>& Parameters();

    explicit SuperGlitch(RenderLayer* layer);
    SuperGlitch(const SuperGlitch& other);
    ~SuperGlitch() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    EffectPass mSlices;
    EffectPass mWaves;
    EffectValueLog mTypeLog;
    int32_t mGlitchType = kSlices;
    float mSpeed = 1.0f;
};

}  // namespace Tolvane::Core
