// "ZE_3D_Neon": the outline of the layer's picture becomes a glowing tube in 3D space, drawn in
// up to kMaxCopies copies, each moved, turned and scaled one step further than the one before,
// and seen through the composition's camera (or a default 39.6 degree camera looking at the
// composition's centre). The tubes are ray-marched per pixel against a signed distance field of
// the picture (Neon3DDistanceField, at the Quality's downsample, smoothed by Smooth): a ray that
// comes within a pixel of a tube shows it, whitened by the glow size where it faces the viewer;
// a ray that misses shows the glow it gathered. Colours cycle through, pick at random from or
// run as a gradient over up to eight colours, or take the layer's own colour nearest to where
// the ray came closest. The output replaces the layer's picture.
//
// Needs OpenGL ES 3 (the program is GLSL ES 3.00 and the field needs half-float targets): on
// other contexts the effect chain skips it with one log line. Limits: Z Copies 1..kMaxCopies,
// Color Count 1..8, Color Type and Quality within their menus, Glow Size at least kMinGlowSize,
// each copy's scale factor within +-kMaxCopyScale, Stroke Width, Smooth and Glow Size within
// +-kMaxEffectSize (one log line). Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Effects/ThreeD/SimpleMeshCamera.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class Neon3DDistanceField;

class Neon3DEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_3D_Neon";
    // The most copies one draw marches (the size of the program's transform array).
    static constexpr int kMaxCopies = 20;
    // The most sphere-tracing steps of one copy's ray.
    static constexpr int kMarchSteps = 255;
    // How far a ray travels before it counts as a miss, in layer pixels.
    static constexpr float kMarchFar = 10000.0f;
    static constexpr int kMaxColorCount = 8;
    // The distance, in layer pixels, that the field maps to 1.
    static constexpr float kFieldDistance = 2049.0f;
    // The smallest Glow Size: the glow falls off with the distance over it.
    static constexpr float kMinGlowSize = 0.001f;
    // The largest scale factor of a copy (first scale times the step to the copy's index).
    static constexpr double kMaxCopyScale = 1e4;
    enum Parameter {
        kStrokeWidth,
        kZCopies,
        kSmooth,
        kQuality,
        kGlowSize,
        kGlowOpacity,
        kColorType,
        kColorCount,
        kColor1,
        kRandomSeed = kColor1 + kMaxColorCount,
        kTranslateX,
        kTranslateY,
        kTranslateZ,
        kRotateX,
        kRotateY,
        kRotateZ,
        kScaleX,
        kScaleY,
        kScaleZ,
        kStepTranslateX,
        kStepTranslateY,
        kStepTranslateZ,
        kStepRotateX,
        kStepRotateY,
        kStepRotateZ,
        kStepScaleX,
        kStepScaleY,
        kStepScaleZ,
    };
    static const ParameterTable<Neon3DEffect>& Parameters();

    explicit Neon3DEffect(RenderLayer* layer);
    Neon3DEffect(const Neon3DEffect& other);
    ~Neon3DEffect() override;

    // The matrix that takes a world point into copy `index`'s space for the frame's values.
    Mat4T<float> copyToLocal(int index) const;

    bool deviceDetect() override { return true; }
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    static constexpr ColorT<float> kWhite = ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f);

    float mStrokeWidth = 5.0f;
    int32_t mCopyCount = 1;
    float mSmooth = 2.0f;
    int32_t mQuality = 3;
    float mGlowSize = 30.0f;
    // A size beyond kMaxEffectSize (EffectSizeLimit).
    EffectWarning mSizeWarning;
    float mGlowOpacity = 0.3f;
    int32_t mColorType = 0;
    int32_t mColorCount = 1;
    ColorT<float> mColor1 = kWhite;
    ColorT<float> mColor2 = kWhite;
    ColorT<float> mColor3 = kWhite;
    ColorT<float> mColor4 = kWhite;
    ColorT<float> mColor5 = kWhite;
    ColorT<float> mColor6 = kWhite;
    ColorT<float> mColor7 = kWhite;
    ColorT<float> mColor8 = kWhite;
    int32_t mRandomSeed = 0;
    // The first copy's placement, then the step from one copy to the next (scales are factors).
    float mTranslateX = 0.0f;
    float mTranslateY = 0.0f;
    float mTranslateZ = 0.0f;
    float mRotateX = 0.0f;
    float mRotateY = 0.0f;
    float mRotateZ = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mScaleZ = 1.0f;
    float mStepTranslateX = 0.0f;
    float mStepTranslateY = 0.0f;
    float mStepTranslateZ = -100.0f;
    float mStepRotateX = 0.0f;
    float mStepRotateY = 0.0f;
    float mStepRotateZ = 0.0f;
    float mStepScaleX = 1.0f;
    float mStepScaleY = 1.0f;
    float mStepScaleZ = 1.0f;

    EffectPass mPass;
    SimpleMeshCamera mCamera;
    std::unique_ptr<Neon3DDistanceField> mField;
    // The copies' matrices as the program takes them, 16 floats each.
    float mTransforms[kMaxCopies * 16] = {};
};

}  // namespace Tolvane::Core
