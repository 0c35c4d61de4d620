// "ZE_God_Ray": the bright parts of the layer (soft luma threshold) shine as streaks away from a
// ray centre (layer pixels, y downwards), screened over the layer or shown alone (RayOnly). The
// streaks come from radial prefix sums (GodRayJFRender) in half-float textures, so the effect
// needs OpenGL ES 3: on a GL without drawable half-float textures it draws nothing (the layer
// passes) with one log line. Quality 1..4 reduces the ray pictures that many times (other values
// are clamped, with one log line); a centre far outside the picture is brought to within two
// picture sides of it, which bounds the ray pictures. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Light/GodRayJFRender.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GodRayEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_God_Ray";
    // The ray length the sums cover, in ray texels.
    static constexpr int kRayLength = 2048;
    // How far outside the picture the ray centre may lie, in picture sides.
    static constexpr float kMaxCentreDistance = 2.0f;
    static constexpr float kMinSmoothness = 0.01f;
    enum Parameter {
        kThreshold,
        kSmoothness,
        kCenter,
        kShineLength,
        kExposure,
        kQuality,
        kRayOnly
    };
    static const ParameterTable<GodRayEffect>& Parameters();

    explicit GodRayEffect(RenderLayer* layer);
    GodRayEffect(const GodRayEffect& other);
    ~GodRayEffect() override;

    bool deviceDetect() override { return true; }
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    float mThreshold = 0.5f;
    float mSmoothness = 0.0f;
    Vec2T<float> mCenter;
    float mShineLength = 2048.0f;
    float mExposure = 0.1f;
    int32_t mQuality = 1;
    bool mRayOnly = false;
    bool mUnsupportedLogged = false;
    bool mQualityLogged = false;
    std::unique_ptr<GodRayJFRender> mRays;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
