// "ZE_Channel_Shift": the red, green and blue channels each read through an affine of their own:
// shifted along Shift Angle by a multiple (-1, 0 or +1, by Channel Order) of Shift Distance
// (layer pixels) and scaled about the picture's centre by their channel scale; reads wrap around
// the edges. Each channel can be pushed toward white or black. The alpha never moves. Drawing
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class ChannelShift : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Channel_Shift";
    enum Parameter {
        kChannelOrder,
        kShiftAngle,
        kShiftDistance,
        kRedScale,
        kGreenScale,
        kBlueScale,
        kRedPush,
        kGreenPush,
        kBluePush,
    };
    static const ParameterTable<ChannelShift>& Parameters();

    explicit ChannelShift(RenderLayer* layer);
    ChannelShift(const ChannelShift& other);

    // The three channel transforms for a target of the size (pixels).
    void composeTransform(const Vec2i& size);
    const AffineT<float>& transform(int channel) const { return mTransforms[channel]; }

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    int32_t mChannelOrder = 1;
    float mShiftAngle = 0.0f;
    float mShiftDistance = 0.0f;
    float mRedScale = 1.0f;
    float mGreenScale = 1.0f;
    float mBlueScale = 1.0f;
    float mRedPush = 0.0f;
    float mGreenPush = 0.0f;
    float mBluePush = 0.0f;
    AffineT<float> mTransforms[3];
    EffectPass mPass;
};

}  // namespace Tolvane::Core
