// "ZE_Camera_Blur", the lens blur: blurs the layer with a disc, hexagon or pentagon kernel
// (Lens Shape 1, 2, 3; other values work as 2) whose radius follows a blur map (Type 1 none,
// 2 two halves, 3 three bands, 4 ellipse, 5 rectangle, 6 the source picture of the layer named
// by "Custom Layer "; other types work as 1), sharp where the map equals Blur Focal Distance.
// Show draws the blur amount as grey. The kernel runs on row prefix sums
// (CameraBlurJumpFoldBlur) in half-float textures, so the effect needs OpenGL ES 3: on a GL
// without drawable half-float textures it draws nothing (the layer passes) with one log line.
// The radius is at most 64 scan texels. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Effects/Blur/CameraBlurJumpFoldBlur.h"
#include "Render/Effects/Blur/CameraBlurMapRender.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class CameraBlur : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Camera_Blur";
    enum Parameter {
        kLensShape,
        kBlurStrength,
        kCenter,
        kScaleY,
        kScaleX,
        kRotation,
        kFocalDistance,
        kInvert,
        kQuality,
        kCustomLayer,
        kType,
        kShow,
        kFeather,
    };
    static const ParameterTable<CameraBlur>& Parameters();

    explicit CameraBlur(RenderLayer* layer);
    // Copies the streams; the renderers are made anew.
    CameraBlur(const CameraBlur& other);
    ~CameraBlur() override;

    bool deviceDetect() override { return true; }
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    int32_t mLensShape = 2;
    int32_t mBlurStrength = 20;
    Vec2T<float> mCenter = Vec2T<float>(50.0f, 50.0f);
    float mScaleY = 1.0f;
    float mScaleX = 1.0f;
    float mRotation = 0.0f;
    float mFocalDistance = 0.0f;
    bool mInvert = false;
    int32_t mQuality = 3;
    std::string mCustomLayer;
    int32_t mType = 1;
    bool mShow = false;
    float mFeather = 250.0f;
    bool mUnsupportedLogged = false;
    bool mValueLogged = false;
    std::unique_ptr<CameraBlurJumpFoldBlur> mScan;
    std::unique_ptr<CameraBlurMapRender> mMap;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
