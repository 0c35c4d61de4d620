// "ZE_Glass": the layer seen through glass, in one of three looks (Glass Type):
//   - acrylic: a downscaled, blurred copy of the picture (Blur Strength 1..4 pick radius and
//     downscale; 5 is the grain-only look without blur) with grain laid over it and brightened or
//     darkened by Luma Tint;
//   - frosted: a grid of soft random cells (Columns x Rows, offset, rotation, jitter, softness)
//     that bend the picture like bumps in the glass;
//   - refraction: a ray-marched blob of three merged, wobbling spheres placed by the Translate /
//     Rotate parameters that refracts the picture with chromatic aberration, reflects a colour or
//     another layer and shimmers with an oil film; No Background hides what the blob misses.
// Glass Map (acrylic, frosted) confines the glass to where the map layer is red and opaque; a map
// that names no layer shows no glass. The output is premultiplied. Glass Type and Blur Strength
// are clamped to their choices. Runs on OpenGL ES 2 and 3. Drawing thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GaussianBlurRender;
class ResizeEffect;

class GlassEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Glass";
    enum GlassType { kAcrylic = 0, kFrosted = 1, kRefraction = 2 };
    // The loaded Blur Strength of the grain-only look.
    static constexpr int kGrainOnly = 4;
    // Two rows of 20 RGB colours: the oil film's ramp (row 1 is row 0 moved by one entry).
    static constexpr int kRampWidth = 20;
    static const uint8_t kColorRamps[2][kRampWidth][3];
    // Blur radius (pixels) and downscale factor of the acrylic look by loaded Blur Strength 0..3.
    struct BlurStep {
        float radius;
        int factor;
    };
    static const BlurStep kBlurSteps[kGrainOnly];

    static const ParameterTable<GlassEffect>& Parameters();

    explicit GlassEffect(RenderLayer* layer);
    GlassEffect(const GlassEffect& other);
    ~GlassEffect() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

    // The placement of the refraction blob for the last drawn frame (the inverse of its model
    // matrix).
    const Mat4T<float>& objectTransform() const { return mTransform; }

private:
    void registerPrograms(const RenderLayer* layer) const;
    bool drawBlurTexture(const std::shared_ptr<GLTexture>& input, const Vec2i& size,
                         const Vec2i& converted);
    void deleteMipMap();
    // The layer id whose picture is the map (or the reflection) this frame.
    std::string mapLayerId() const;

    int32_t mGlassType = 0;
    std::string mGlassMap;
    int32_t mBlurStrength = 0;
    float mLumaTint = 0.5f;
    float mNoiseOpacity = 0.5f;
    float mRefraction = 0.5f;
    int32_t mColumns = 100;
    int32_t mRows = 100;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    float mRotation = 0.0f;
    float mBlur = 1.0f;
    float mRandomX = 0.0f;
    float mRandomY = 0.0f;
    int32_t mPatternSeed = 0;
    int32_t mColorSeed = 0;
    float m3DSize = 100.0f;
    float mOffsetStrength = 0.0f;
    float mDisplacement = 0.0f;
    float mDisplacementEvolution = 0.0f;
    int32_t mDisplacementSeed = 0;
    float mChromaticAberration = 0.0f;
    int32_t mReflectionType = 0;
    ColorT<float> mReflectionColor = ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f);
    std::string mReflectionLayer;
    float mReflectionStrength = 0.5f;
    float mOilStrength = 0.5f;
    float mOilEvolution = 0.0f;
    float mTranslateX = 0.0f;
    float mTranslateY = 0.0f;
    float mTranslateZ = 500.0f;
    float mRotateX = 0.0f;
    float mRotateY = 0.0f;
    float mRotateZ = 0.0f;
    float mSphereMix = 2.0f;
    bool mNoBackground = false;

    EffectPass mAcrylic;
    EffectPass mNoise;
    EffectPass mFrosted;
    EffectPass mRefractionPass;
    std::unique_ptr<ResizeEffect> mResize;
    std::unique_ptr<GaussianBlurRender> mBlurRender;
    std::shared_ptr<GLTexture> mSmall;
    std::shared_ptr<GLTexture> mSmallTemp;
    GLTexture mRamp;
    Mat4T<float> mTransform;
};

}  // namespace Tolvane::Core
